#include <unistd.h>

#include <cerrno>

#include "driver/working_folder.h"

namespace lumbrak {

int ChangeWorkingFolder(const std::string& folder) {
  return chdir(folder.c_str()) == 0 ? 0 : errno;
}

std::string WorkingFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) != nullptr ? buf : ".";
}

std::string AbsolutePath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return WorkingFolder() + "/" + name;
}

// The shell has expanded them; a "*" left in a name is the name's own.
bool ProgramExpandsPatterns() { return false; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace lumbrak
