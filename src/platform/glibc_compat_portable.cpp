// Linked only into the portable Linux executable (SV_PORTABLE_SYSROOT), which is
// built against glibc 2.31 but carries GCC 12's static C++ runtime and
// unwinder. Those were compiled against a newer C library and call three
// things that 2.31 lacks; these definitions stand in for them, in this
// executable only, on every system it runs on.
#include <fcntl.h>
#include <link.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" {

// The runtime skips atomic reference counting while this is non-zero. Zero
// makes it count atomically always, which is right for any number of threads.
char __libc_single_threaded = 0;

// A source of std::random_device: 32 bits from the kernel's generator.
uint32_t arc4random(void) {
  uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  size_t got = 0;
  while (got < sizeof value) {
    ssize_t r = getrandom(bytes + got, sizeof value - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r < 0 && errno == ENOSYS) {
      // Kernels before 3.17 have no getrandom.
      int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
      if (fd < 0) std::abort();
      while (got < sizeof value) {
        ssize_t n = read(fd, bytes + got, sizeof value - got);
        if (n > 0) {
          got += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
          std::abort();
        }
      }
      close(fd);
    } else if (r == 0 || errno != EINTR) {
      std::abort();
    }
  }
  return value;
}

// The unwinder asks which loaded object holds a code address and where that
// object's exception-handling table (its PT_GNU_EH_FRAME segment) lies. The
// layout is the C library's interface on x86-64.
struct dl_find_object {
  unsigned long long dlfo_flags;
  void* dlfo_map_start;
  void* dlfo_map_end;
  struct link_map* dlfo_link_map;
  void* dlfo_eh_frame;
  unsigned long long dlfo_reserved[7];
};
static_assert(sizeof(dl_find_object) == 96);

namespace {

struct Search {
  uintptr_t pc;
  dl_find_object* out;
};

int visitObject(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  uintptr_t low = UINTPTR_MAX, high = 0;
  void* ehFrame = nullptr;
  bool holds = false;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD) {
      uintptr_t end = start + ph.p_memsz;
      low = std::min(low, start);
      high = std::max(high, end);
      if (search->pc >= start && search->pc < end) holds = true;
    } else if (ph.p_type == PT_GNU_EH_FRAME) {
      ehFrame = reinterpret_cast<void*>(start);
    }
  }
  if (!holds) return 0;
  *search->out = dl_find_object{};
  search->out->dlfo_map_start = reinterpret_cast<void*>(low);
  search->out->dlfo_map_end = reinterpret_cast<void*>(high);
  search->out->dlfo_eh_frame = ehFrame;
  return 1;
}

}  // namespace

int _dl_find_object(void* pc, dl_find_object* result) {
  Search search{reinterpret_cast<uintptr_t>(pc), result};
  return dl_iterate_phdr(visitObject, &search) == 1 ? 0 : -1;
}

}  // extern "C"
