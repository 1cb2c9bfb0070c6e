#include "table/index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <queue>
#include <future>

#include "table/dbf_layout.h"
#include "table/entry_codec.h"
#include "base/file_system.h"
#include "base/file_writer.h"

namespace lumbrak {

namespace {

// Bytes per block: small enough that an insert moves little, large enough
// that the block list stays short.
constexpr size_t kBlockBytes = 32 * 1024;
constexpr size_t kMinBlockEntries = 32;
// Entries sorted together before runs are merged. A build holds two runs
// at most, one filling and one being sorted, with the sort's working
// memory: about four times this many bytes, and more for short entries.
constexpr size_t kRunBytes = 8 * 1024 * 1024;
// Blocks of an index held in memory; the rest wait on the disk.
constexpr size_t kResidentBytes = 16 * 1024 * 1024;
// Runs merged at once: each pins one block while it is merged.
constexpr size_t kMergeWays = 64;

// The first len (at most 8) bytes of an entry as a number with the same
// order, zero-filled on the right.
uint64_t Prefix(const char* p, size_t len) {
  if (len >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) {
      v = __builtin_bswap64(v);
    }
    return v;
  }
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) {
    v <<= 8;
    if (i < len) v |= static_cast<uint8_t>(p[i]);
  }
  return v;
}

// Sorting the entries of one build run. The entries came in record order,
// so the position of an entry orders record numbers: (key, position) sorts
// as (key, record number). The first 16 key bytes are held as two numbers
// of the same order, so most steps touch no entry bytes.
struct SortItem {
  uint64_t head;  // key bytes 0..7
  uint64_t next;  // key bytes 8..15
  uint32_t at;    // position in the run
};

// A stable most-significant-byte-first radix sort over the first 16 key
// bytes: stable, so entries equal in those bytes stay in position order and
// need sorting only by the rest of a longer key. Small groups go to a
// comparison sort on (key, position).
class KeySorter {
 public:
  KeySorter(const char* base, size_t entry_size, size_t key_length)
      : base_(base),
        es_(entry_size),
        ks_(key_length),
        radix_bytes_(std::min<size_t>(key_length, 16)) {}

  // `scratch` has room for as many items: the sort allocates nothing.
  void Sort(std::vector<SortItem>& items, std::vector<SortItem>& scratch) {
    Radix(items.data(), scratch.data(), items.size(), 0);
  }

 private:
  // Groups smaller than this are sorted by comparison.
  static constexpr size_t kSmallGroup = 48;
  static constexpr int kByteValues = 256;

  static unsigned ByteAt(const SortItem& it, size_t depth) {
    const uint64_t word = depth < 8 ? it.head : it.next;
    return static_cast<unsigned>(word >> (56 - 8 * (depth % 8))) & 0xFFu;
  }

  const char* Tail(const SortItem& it) const {
    return base_ + static_cast<size_t>(it.at) * es_ + 16;
  }

  bool Less(const SortItem& a, const SortItem& b) const {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    if (ks_ > 16) {
      const int c = std::memcmp(Tail(a), Tail(b), ks_ - 16);
      if (c != 0) return c < 0;
    }
    return a.at < b.at;
  }

  // Sorts a[0, n), whose keys agree on their first `depth` bytes and which
  // is in position order within each group of equal first bytes.
  void Radix(SortItem* a, SortItem* tmp, size_t n, size_t depth) {
    for (;;) {
      if (n < 2) return;
      if (n < kSmallGroup) {
        std::sort(a, a + n, [this](const SortItem& x, const SortItem& y) {
          return Less(x, y);
        });
        return;
      }
      if (depth == radix_bytes_) {
        SortTails(a, n);
        return;
      }
      size_t count[kByteValues] = {};
      for (size_t i = 0; i < n; ++i) ++count[ByteAt(a[i], depth)];
      if (count[ByteAt(a[0], depth)] == n) {
        ++depth;  // one group: nothing moves
        continue;
      }
      size_t start[kByteValues];
      size_t sum = 0;
      for (int b = 0; b < kByteValues; ++b) {
        start[b] = sum;
        sum += count[b];
      }
      size_t fill[kByteValues];
      std::copy(start, start + kByteValues, fill);
      for (size_t i = 0; i < n; ++i) tmp[fill[ByteAt(a[i], depth)]++] = a[i];
      std::copy(tmp, tmp + n, a);
      for (int b = 0; b < kByteValues; ++b) {
        if (count[b] > 1)
          Radix(a + start[b], tmp + start[b], count[b], depth + 1);
      }
      return;
    }
  }

  // a[0, n) agree on the first 16 key bytes and are in position order: only
  // the rest of a longer key can still reorder them.
  void SortTails(SortItem* a, size_t n) {
    if (ks_ <= 16) return;
    const size_t tail = ks_ - 16;
    bool equal = true;
    for (size_t i = 1; i < n && equal; ++i) {
      equal = std::memcmp(Tail(a[0]), Tail(a[i]), tail) == 0;
    }
    if (equal) return;
    std::stable_sort(a, a + n,
                     [this, tail](const SortItem& x, const SortItem& y) {
                       return std::memcmp(Tail(x), Tail(y), tail) < 0;
                     });
  }

  const char* base_;
  size_t es_;
  size_t ks_;
  size_t radix_bytes_;
};

}  // namespace

// A full run of a build, sorted on a thread of its own while the build goes
// on. The sort touches nothing but the run: its entries, in record order,
// and their order once sorted.
struct Index::RunSort {
  std::vector<char> entries;
  std::vector<SortItem> items;
  std::vector<SortItem> scratch;
  std::future<void> sorted;

  ~RunSort() {
    if (sorted.valid()) sorted.wait();
  }

  // Sizes the order for the entries here, so that the sort itself
  // allocates nothing, and sorts them: on the caller's thread when
  // `in_background` is false, as for a build's last run, which nothing
  // else would overlap.
  void Start(size_t entry_size, size_t key_length, bool in_background) {
    const size_t m = entries.size() / entry_size;
    items.resize(m);
    scratch.resize(m);
    if (!in_background) {
      Sort(entry_size, key_length);
      return;
    }
    sorted = CurrentFileSystem().Background().Start(
        [this, entry_size, key_length] { Sort(entry_size, key_length); });
  }

  void Sort(size_t es, size_t ks) {
    const char* base = entries.data();
    const size_t head_len = std::min<size_t>(ks, 8);
    const size_t next_len = ks > 8 ? std::min<size_t>(ks - 8, 8) : 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const char* key = base + i * es;
      items[i] = SortItem{Prefix(key, head_len), Prefix(key + 8, next_len),
                          static_cast<uint32_t>(i)};
    }
    KeySorter(base, es, ks).Sort(items, scratch);
  }
};

Index::Index(std::string path, KeyExpr expr, bool unique, ErrorPath* errors)
    : path_(std::move(path)),
      expr_(std::move(expr)),
      key_length_(expr_.key_length()),
      entry_size_(expr_.key_length() + 4),
      unique_(unique),
      capacity_(std::max(kMinBlockEntries,
                         kBlockBytes / static_cast<size_t>(entry_size_))),
      store_(path_, static_cast<size_t>(key_length_),
             capacity_ * static_cast<size_t>(entry_size_),
             kResidentBytes / (capacity_ * static_cast<size_t>(entry_size_)),
             errors),
      run_bytes_(kRunBytes),
      merge_ways_(kMergeWays) {}

Index::~Index() = default;  // waits for a sort still going on

void Index::MakeEntry(const char* record, uint32_t recno, char* out) const {
  expr_.Evaluate(record, out);
  PutBe32(out + key_length_, recno);
}

int Index::Compare(const char* a, const char* b) const {
  return std::memcmp(a, b, static_cast<size_t>(entry_size_));
}

Index::Block Index::NewBlock() {
  Block b;
  b.id = store_.New();
  return b;
}

void Index::FreeBlocks(std::vector<Block>& blocks) {
  for (const Block& b : blocks) store_.Free(b.id);
  blocks.clear();
}

uint32_t Index::RecNo(const Cursor& c) const {
  return GetBe32(EntryAt(blocks_[c.block], c.pos) + key_length_);
}

std::string_view Index::Key(const Cursor& c) const {
  return std::string_view(EntryAt(blocks_[c.block], c.pos),
                          static_cast<size_t>(key_length_));
}

size_t Index::FindBlock(const char* entry, size_t len) const {
  size_t lo = 0;
  size_t hi = blocks_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (std::memcmp(blocks_[mid].last.data(), entry, len) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

size_t Index::FindInBlock(const Block& b, const char* entry, size_t len) const {
  const char* data = Data(b);
  const size_t es = static_cast<size_t>(entry_size_);
  size_t lo = 0;
  size_t hi = b.count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (std::memcmp(data + mid * es, entry, len) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

Index::Cursor Index::LowerBound(const char* entry) const {
  size_t len = static_cast<size_t>(entry_size_);
  size_t b = FindBlock(entry, len);
  if (b == blocks_.size()) return End();
  return Cursor{b, FindInBlock(blocks_[b], entry, len)};
}

Index::Cursor Index::SeekPrefix(std::string_view prefix) const {
  if (blocks_.empty()) return End();
  if (prefix.empty()) return Begin();
  size_t len = std::min(prefix.size(), static_cast<size_t>(key_length_));
  size_t b = FindBlock(prefix.data(), len);
  if (b == blocks_.size()) return End();
  size_t pos = FindInBlock(blocks_[b], prefix.data(), len);
  if (std::memcmp(EntryAt(blocks_[b], pos), prefix.data(), len) != 0) {
    return End();
  }
  return Cursor{b, pos};
}

Index::Cursor Index::Last() const {
  if (blocks_.empty()) return End();
  return Cursor{blocks_.size() - 1, blocks_.back().count - 1};
}

bool Index::Advance(Cursor& c, int64_t n) const {
  if (n > 0) {
    if (AtEnd(c)) return false;
    uint64_t left = static_cast<uint64_t>(n);
    for (;;) {
      uint64_t room = blocks_[c.block].count - 1 - c.pos;
      if (left <= room) {
        c.pos += static_cast<size_t>(left);
        return true;
      }
      left -= room + 1;
      ++c.block;
      c.pos = 0;
      if (c.block >= blocks_.size()) {
        c = End();
        return false;
      }
    }
  }
  if (n < 0) {
    uint64_t left = static_cast<uint64_t>(-(n + 1)) + 1;
    if (AtEnd(c)) {
      if (blocks_.empty()) return false;
      c = Last();
      --left;
    }
    while (left > 0) {
      if (left <= c.pos) {
        c.pos -= static_cast<size_t>(left);
        return true;
      }
      left -= c.pos + 1;
      if (c.block == 0) {
        c = Begin();
        return false;
      }
      --c.block;
      c.pos = blocks_[c.block].count - 1;
    }
  }
  return true;
}

void Index::InsertAt(size_t block, size_t pos, const char* entry) {
  size_t es = static_cast<size_t>(entry_size_);
  if (blocks_[block].count == capacity_) {
    if (block + 1 == blocks_.size() && pos == capacity_) {
      // Past the last entry of a full last block: start a new one, so keys
      // added in order leave full blocks behind.
      blocks_.push_back(NewBlock());
      ++block;
      pos = 0;
    } else {
      Block upper = NewBlock();
      size_t half = capacity_ / 2;
      // Both blocks are needed at once: the upper one may not push the
      // lower one out of memory while its bytes are copied.
      store_.Pin(upper.id);
      Block& lower = blocks_[block];
      char* lower_data = DataForWrite(lower);
      upper.count = lower.count - half;
      std::memcpy(DataForWrite(upper), lower_data + half * es,
                  upper.count * es);
      store_.Unpin(upper.id);
      upper.last = lower.last;
      lower.count = half;
      SetLast(lower, lower_data);
      blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(block) + 1,
                     std::move(upper));
      if (pos > half) {
        ++block;
        pos -= half;
      }
    }
  }
  Block& b = blocks_[block];
  char* data = DataForWrite(b);
  char* at = data + pos * es;
  std::memmove(at + es, at, (b.count - pos) * es);
  std::memcpy(at, entry, es);
  ++b.count;
  if (pos + 1 == b.count) SetLast(b, data);
  ++size_;
  ++generation_;
  dirty_ = true;
}

bool Index::Insert(const char* entry) {
  size_t es = static_cast<size_t>(entry_size_);
  size_t ks = static_cast<size_t>(key_length_);
  if (unique_) {
    // The lowest possible entry of this key: record number 0.
    std::vector<char> probe(entry, entry + es);
    PutBe32(probe.data() + ks, 0);
    Cursor c = LowerBound(probe.data());
    if (!AtEnd(c) &&
        std::memcmp(EntryAt(blocks_[c.block], c.pos), entry, ks) == 0) {
      return false;
    }
  }
  if (blocks_.empty()) {
    blocks_.push_back(NewBlock());
    InsertAt(0, 0, entry);
    return true;
  }
  size_t b = FindBlock(entry, es);
  if (b == blocks_.size()) {
    InsertAt(b - 1, blocks_.back().count, entry);
    return true;
  }
  InsertAt(b, FindInBlock(blocks_[b], entry, es), entry);
  return true;
}

bool Index::Remove(const char* entry) {
  size_t es = static_cast<size_t>(entry_size_);
  size_t b = FindBlock(entry, es);
  if (b == blocks_.size()) return false;
  Block& blk = blocks_[b];
  size_t pos = FindInBlock(blk, entry, es);
  if (pos >= blk.count || Compare(EntryAt(blk, pos), entry) != 0) return false;
  char* data = DataForWrite(blk);
  char* at = data + pos * es;
  std::memmove(at, at + es, (blk.count - pos - 1) * es);
  --blk.count;
  if (blk.count == 0) {
    store_.Free(blk.id);
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(b));
  } else if (pos == blk.count) {
    SetLast(blk, data);
  }
  --size_;
  ++generation_;
  dirty_ = true;
  return true;
}

// --- building ---

void Index::BuildBegin(uint64_t expected) {
  sorting_.reset();
  spare_.reset();
  FreeBlocks(blocks_);
  for (Run& run : runs_) FreeBlocks(run);
  runs_.clear();
  store_.Clear();
  pending_.clear();
  uint64_t bytes = expected * static_cast<uint64_t>(entry_size_);
  pending_.reserve(static_cast<size_t>(std::min<uint64_t>(
      bytes, run_bytes_ + static_cast<size_t>(entry_size_))));
  size_ = 0;
  ++generation_;
  dirty_ = true;
}

void Index::BuildFrom(const Index& source) {
  BuildBegin(source.size());
  std::string entry(static_cast<size_t>(entry_size_), '\0');
  const size_t key_length = static_cast<size_t>(key_length_);
  for (Cursor c = source.Begin(); !source.AtEnd(c); source.Advance(c, 1)) {
    const std::string_view key = source.Key(c);
    std::memcpy(entry.data(), key.data(), std::min(key.size(), key_length));
    PutBe32(entry.data() + key_length, source.RecNo(c));
    BuildAdd(entry.data());
  }
}

void Index::BuildAdd(const char* entry) {
  size_t es = static_cast<size_t>(entry_size_);
  pending_.insert(pending_.end(), entry, entry + es);
  if (pending_.size() >= std::max(run_bytes_, es)) {
    SortPending(/*in_background=*/true);
  }
}

void Index::SortPending(bool in_background) {
  if (pending_.empty()) return;
  // One run in the background at a time, and the runs in their order.
  TakeSortedRun();
  // The buffers of the run sorted before serve again.
  std::unique_ptr<RunSort> job =
      spare_ ? std::move(spare_) : std::make_unique<RunSort>();
  job->entries.swap(pending_);
  pending_.clear();
  // The next run fills a buffer of its own while this one is sorted; after
  // the last run there is none.
  if (in_background) pending_.reserve(job->entries.capacity());
  job->Start(static_cast<size_t>(entry_size_),
             static_cast<size_t>(key_length_), in_background);
  sorting_ = std::move(job);
}

void Index::TakeSortedRun() {
  if (!sorting_) return;
  RunSort& job = *sorting_;
  if (job.sorted.valid()) job.sorted.get();
  const size_t es = static_cast<size_t>(entry_size_);
  const size_t ks = static_cast<size_t>(key_length_);
  const char* base = job.entries.data();
  // The run goes into blocks as it is written; blocks beyond the memory
  // budget go to the disk, so a build holds two runs' entries at most (one
  // filling, one sorted).
  Run run;
  if (unique_) {
    // Of a run's entries of one key, the merge would take only the first
    // (the lowest record number, as entries come in record order) and
    // drop the others: they are dropped now instead of going to the disk.
    const char* kept = nullptr;
    for (const SortItem& it : job.items) {
      const char* e = base + static_cast<size_t>(it.at) * es;
      if (kept != nullptr && std::memcmp(kept, e, ks) == 0) continue;
      PushBack(run, e);
      kept = e;
    }
  } else {
    for (const SortItem& it : job.items) {
      PushBack(run, base + static_cast<size_t>(it.at) * es);
    }
  }
  SetLast(run.back(), Data(run.back()));
  runs_.push_back(std::move(run));
  spare_ = std::move(sorting_);
}

void Index::PushBack(Run& run, const char* entry) {
  size_t es = static_cast<size_t>(entry_size_);
  if (run.empty() || run.back().count == capacity_) {
    if (!run.empty()) SetLast(run.back(), Data(run.back()));
    run.push_back(NewBlock());
  }
  Block& b = run.back();
  std::memcpy(DataForWrite(b) + b.count * es, entry, es);
  ++b.count;
}

Index::Run Index::Merge(std::vector<Run>& runs, bool drop_repeats) {
  struct Head {
    size_t run;
    size_t block;
    size_t pos;
  };
  // Each run's current block is pinned, so the heap's entries stay put in
  // memory while the output run grows.
  auto entry_of = [this, &runs](const Head& h) {
    return EntryAt(runs[h.run][h.block], h.pos);
  };
  auto later = [this, &entry_of](const Head& a, const Head& b) {
    return Compare(entry_of(a), entry_of(b)) > 0;
  };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heap(later);
  for (size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].empty()) continue;
    store_.Pin(runs[r][0].id);
    heap.push(Head{r, 0, 0});
  }
  const size_t es = static_cast<size_t>(entry_size_);
  const size_t ks = static_cast<size_t>(key_length_);
  std::string last;
  Run out;
  // Whether out's last block is still being filled entry by entry (its
  // last entry is set when it is closed).
  bool filling = false;
  auto close_filling = [&] {
    if (filling) SetLast(out.back(), Data(out.back()));
    filling = false;
  };
  auto push_entry = [&](const char* e) {
    if (!filling || out.back().count == capacity_) {
      close_filling();
      out.push_back(NewBlock());
      filling = true;
    }
    Block& b = out.back();
    std::memcpy(DataForWrite(b) + b.count * es, e, es);
    ++b.count;
  };
  while (!heap.empty()) {
    Head h = heap.top();
    heap.pop();
    Run& run = runs[h.run];
    if (!drop_repeats && h.pos == 0) {
      // Whole blocks of this run that end before the next entry of every
      // other run go to the output as they are, unread: runs of records
      // that came in about key order (references by article, rows by
      // article number) meet only at their edges, and such a merge moves
      // next to no bytes.
      const char* bound = heap.empty() ? nullptr : entry_of(heap.top());
      bool moved = false;
      while (h.block < run.size() &&
             (bound == nullptr ||
              Compare(run[h.block].last.data(), bound) < 0)) {
        store_.Unpin(run[h.block].id);
        close_filling();
        out.push_back(run[h.block]);
        ++h.block;
        if (h.block < run.size()) store_.Pin(run[h.block].id);
        moved = true;
      }
      if (moved) {
        if (h.block < run.size()) heap.push(h);
        continue;
      }
    }
    const char* e = entry_of(h);
    if (!(drop_repeats && !last.empty() &&
          std::memcmp(last.data(), e, ks) == 0)) {
      if (drop_repeats) last.assign(e, ks);
      push_entry(e);
    }
    if (++h.pos == run[h.block].count) {
      store_.Unpin(run[h.block].id);
      store_.Free(run[h.block].id);
      h.pos = 0;
      ++h.block;
      if (h.block < run.size()) store_.Pin(run[h.block].id);
    }
    if (h.block < run.size()) heap.push(h);
  }
  close_filling();
  for (Run& run : runs) run.clear();  // each block was freed or moved above
  return out;
}

void Index::BuildFinish() {
  SortPending(/*in_background=*/false);
  TakeSortedRun();
  spare_.reset();
  std::vector<char>().swap(pending_);
  // Many runs merge in rounds, so that the blocks pinned by one merge stay
  // a small part of the memory budget.
  while (runs_.size() > merge_ways_) {
    std::vector<Run> next;
    for (size_t i = 0; i < runs_.size(); i += merge_ways_) {
      size_t end = std::min(runs_.size(), i + merge_ways_);
      std::vector<Run> group(std::make_move_iterator(runs_.begin() + i),
                             std::make_move_iterator(runs_.begin() + end));
      next.push_back(Merge(group, false));
    }
    runs_ = std::move(next);
  }
  if (runs_.size() == 1 && !unique_) {
    blocks_ = std::move(runs_[0]);
  } else {
    blocks_ = Merge(runs_, unique_);
  }
  size_ = 0;
  for (const Block& b : blocks_) size_ += b.count;
  runs_.clear();
  ++generation_;
  dirty_ = true;
}

bool Index::WriteTo(FileWriter& out) {
  char head[ntx::kExprText] = {};
  std::memcpy(head + ntx::kMagicOffset, ntx::kMagic.data(), ntx::kMagic.size());
  auto* u = reinterpret_cast<uint8_t*>(head);
  dbf::PutLe16(u + ntx::kKeyLength, static_cast<uint32_t>(key_length_));
  u[ntx::kUniqueFlag] = unique_ ? 1 : 0;
  dbf::PutLe32(u + ntx::kCount, static_cast<uint32_t>(size_));
  dbf::PutLe32(u + ntx::kCount + 4, static_cast<uint32_t>(size_ >> 32));
  std::string_view text = expr_.text();
  if (text.size() > 0xFFFF) text = text.substr(0, 0xFFFF);
  dbf::PutLe16(u + ntx::kExprLength, static_cast<uint32_t>(text.size()));
  if (!out.Write(std::string_view(head, sizeof head)) || !out.Write(text)) {
    return false;
  }
  // The file's entries are the blocks' with the record number turned
  // around: a block at a time, so one write takes a block.
  const size_t ks = static_cast<size_t>(key_length_);
  const size_t es = static_cast<size_t>(entry_size_);
  std::string entries;
  for (const Block& b : blocks_) {
    entries.assign(Data(b), b.count * es);
    for (size_t at = ks; at < entries.size(); at += es) {
      auto* recno = reinterpret_cast<uint8_t*>(entries.data() + at);
      dbf::PutLe32(recno, GetBe32(entries.data() + at));
    }
    if (!out.Write(entries)) return false;
  }
  if (!out.Close()) return false;
  dirty_ = false;
  return true;
}

}  // namespace lumbrak
