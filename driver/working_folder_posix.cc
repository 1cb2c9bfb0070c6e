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

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace lumbrak
