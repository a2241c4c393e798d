// What the program costs before it does anything, read from its ELF file:
// the shared libraries the dynamic linker loads, the pointers it writes at
// start-up into the built-in list of showers, and the thread-local storage
// cleared at the start of every thread (the main thread's too).
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The program's file, read whole: a 64-bit ELF file of this machine's byte
// order, as the build makes it.
class Elf {
 public:
  explicit Elf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
  }
  bool isElf() const { return bytes_.size() >= EI_NIDENT && std::memcmp(bytes_.data(), ELFMAG, SELFMAG) == 0; }
  bool usable() const { return isElf() && bytes_.size() >= sizeof(Elf64_Ehdr) && bytes_[EI_CLASS] == ELFCLASS64; }
  template <class T>
  T at(std::uint64_t offset) const {
    T t;
    if (offset + sizeof(T) > bytes_.size()) throw std::out_of_range("past the end of the file");
    std::memcpy(&t, bytes_.data() + offset, sizeof(T));
    return t;
  }
  std::string text(std::uint64_t offset) const {
    if (offset >= bytes_.size()) throw std::out_of_range("past the end of the file");
    return std::string(bytes_.data() + offset, strnlen(bytes_.data() + offset, bytes_.size() - offset));
  }
  Elf64_Ehdr header() const { return at<Elf64_Ehdr>(0); }
  std::vector<Elf64_Phdr> segments() const {
    const Elf64_Ehdr h = header();
    std::vector<Elf64_Phdr> s;
    for (int k = 0; k < h.e_phnum; ++k) s.push_back(at<Elf64_Phdr>(h.e_phoff + std::uint64_t(k) * h.e_phentsize));
    return s;
  }
  std::vector<Elf64_Shdr> sections() const {
    const Elf64_Ehdr h = header();
    std::vector<Elf64_Shdr> s;
    for (int k = 0; k < h.e_shnum; ++k) s.push_back(at<Elf64_Shdr>(h.e_shoff + std::uint64_t(k) * h.e_shentsize));
    return s;
  }
  // The file offset of a virtual address of a loaded segment.
  std::uint64_t offsetOf(std::uint64_t address) const {
    for (const Elf64_Phdr& p : segments()) {
      if (p.p_type == PT_LOAD && address >= p.p_vaddr && address < p.p_vaddr + p.p_filesz) {
        return address - p.p_vaddr + p.p_offset;
      }
    }
    throw std::out_of_range("an address outside the loaded segments");
  }
  std::vector<Elf64_Dyn> dynamic() const {
    std::vector<Elf64_Dyn> d;
    for (const Elf64_Phdr& p : segments()) {
      if (p.p_type != PT_DYNAMIC) continue;
      for (std::uint64_t o = p.p_offset; o + sizeof(Elf64_Dyn) <= p.p_offset + p.p_filesz; o += sizeof(Elf64_Dyn)) {
        const Elf64_Dyn e = at<Elf64_Dyn>(o);
        if (e.d_tag == DT_NULL) break;
        d.push_back(e);
      }
    }
    return d;
  }
  std::optional<std::uint64_t> dynamicValue(std::int64_t tag) const {
    for (const Elf64_Dyn& e : dynamic()) {
      if (e.d_tag == tag) return e.d_un.d_val;
    }
    return std::nullopt;
  }
  // The libraries named by DT_NEEDED, in their order.
  std::vector<std::string> needed() const {
    const std::uint64_t strtab = offsetOf(dynamicValue(DT_STRTAB).value());
    std::vector<std::string> n;
    for (const Elf64_Dyn& e : dynamic()) {
      if (e.d_tag == DT_NEEDED) n.push_back(text(strtab + e.d_un.d_val));
    }
    return n;
  }
  // The places the dynamic linker writes at start-up: the table DT_RELA and
  // the packed relative relocations DT_RELR (an even entry is an address, an
  // odd one a bitmap of the 63 words that follow the last address; the
  // relocations of the procedure linkage table write only its own table).
  std::vector<std::uint64_t> relocated() const {
    std::vector<std::uint64_t> r;
    const std::optional<std::uint64_t> rela = dynamicValue(DT_RELA), size = dynamicValue(DT_RELASZ);
    if (rela && size) {
      const std::uint64_t base = offsetOf(*rela);
      for (std::uint64_t o = 0; o + sizeof(Elf64_Rela) <= *size; o += sizeof(Elf64_Rela)) {
        r.push_back(at<Elf64_Rela>(base + o).r_offset);
      }
    }
    const std::optional<std::uint64_t> relr = dynamicValue(DT_RELR), relrSize = dynamicValue(DT_RELRSZ);
    if (relr && relrSize) {
      const std::uint64_t base = offsetOf(*relr);
      std::uint64_t where = 0;
      for (std::uint64_t o = 0; o + 8 <= *relrSize; o += 8) {
        std::uint64_t entry = at<std::uint64_t>(base + o);
        if ((entry & 1) == 0) {
          r.push_back(entry);
          where = entry + 8;
        } else {
          for (std::uint64_t k = 0; (entry >>= 1) != 0; ++k) {
            if (entry & 1) r.push_back(where + 8 * k);
          }
          where += 8 * 63;
        }
      }
    }
    return r;
  }
  // The sections by name (from the table of section names).
  std::vector<std::pair<std::string, Elf64_Shdr>> namedSections() const {
    const std::vector<Elf64_Shdr> s = sections();
    std::vector<std::pair<std::string, Elf64_Shdr>> named;
    const Elf64_Ehdr h = header();
    if (h.e_shstrndx >= s.size()) return named;
    for (const Elf64_Shdr& x : s) named.emplace_back(text(s[h.e_shstrndx].sh_offset + x.sh_name), x);
    return named;
  }
  // A symbol of the full symbol table: its address and size (none when the
  // file was stripped or does not define it).
  std::optional<Elf64_Sym> symbol(const std::string& name) const {
    const std::vector<Elf64_Shdr> s = sections();
    for (const Elf64_Shdr& table : s) {
      if (table.sh_type != SHT_SYMTAB || table.sh_link >= s.size()) continue;
      const std::uint64_t names = s[table.sh_link].sh_offset;
      for (std::uint64_t o = 0; o + sizeof(Elf64_Sym) <= table.sh_size; o += sizeof(Elf64_Sym)) {
        const Elf64_Sym sym = at<Elf64_Sym>(table.sh_offset + o);
        if (sym.st_shndx != SHN_UNDEF && text(names + sym.st_name) == name) return sym;
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<char> bytes_;
};

const Elf& program() {
  static const Elf elf(SHOWER_PROGRAM);
  return elf;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

// ERFA and zlib are linked from their archives and {fmt} is compiled into the
// program where the build found them so (SHOWER_STARTUP_STATIC names those
// libraries, e.g. "erfa z fmt"): each shared library loaded costs every run
// its mapped and relocated pages, the dialogue's too, which calls none of them.
TEST(Startup, LoadsNoLibraryThatItHasBuiltIn) {
  ASSERT_TRUE(program().isElf()) << SHOWER_PROGRAM;
  if (!program().usable()) GTEST_SKIP() << SHOWER_PROGRAM << " is no 64-bit ELF file: not read here";
  const std::vector<std::string> needed = program().needed();
  ASSERT_FALSE(needed.empty()) << "no DT_NEEDED in " << SHOWER_PROGRAM;
  std::istringstream builtIn(SHOWER_STARTUP_STATIC);
  for (std::string lib; builtIn >> lib;) {
    for (const std::string& n : needed) {
      EXPECT_FALSE(n.starts_with("lib" + lib + ".so")) << "loads " << n << " (all: " << joined(needed) << ")";
    }
  }
}

// The rows of the built-in list of showers and their texts hold no pointer
// for the dynamic linker to write at start-up (7,000 of them, the rows'
// pages made private to the process): the texts are offsets into one array.
TEST(Startup, BuiltInShowerListNeedsNoRelocation) {
  ASSERT_TRUE(program().isElf()) << SHOWER_PROGRAM;
  if (!program().usable()) GTEST_SKIP() << SHOWER_PROGRAM << " is no 64-bit ELF file: not read here";
  const std::vector<std::uint64_t> relocated = program().relocated();
  ASSERT_FALSE(relocated.empty()) << "no DT_RELA or DT_RELR in " << SHOWER_PROGRAM;
  int checked = 0;
  for (const char* name : {"_ZN6shower6detail12builtin_rowsE", "_ZN6shower6detail13builtin_textsE",
                           "_ZN6shower6detail13builtin_notesE"}) {
    SCOPED_TRACE(name);
    const std::optional<Elf64_Sym> sym = program().symbol(name);
    if (!sym) continue;  // a stripped program
    ++checked;
    ASSERT_GT(sym->st_size, 0u);
    int inside = 0;
    for (const std::uint64_t r : relocated) inside += r >= sym->st_value && r < sym->st_value + sym->st_size;
    EXPECT_EQ(inside, 0) << "relocations in " << sym->st_size << " bytes";
  }
  if (checked == 0) GTEST_SKIP() << SHOWER_PROGRAM << " has no symbol table";
}

// Thread-local storage of a fixed size is allocated and cleared whenever a
// thread starts (the program's main thread at its start, whatever it runs):
// the program's thread-local variables are pointers and flags, and a cache
// kept for a thread is allocated at its first use. 4 kB is one page.
TEST(Startup, ThreadLocalStorageFitsInAPage) {
  ASSERT_TRUE(program().isElf()) << SHOWER_PROGRAM;
  if (!program().usable()) GTEST_SKIP() << SHOWER_PROGRAM << " is no 64-bit ELF file: not read here";
  for (const Elf64_Phdr& p : program().segments()) {
    if (p.p_type == PT_TLS) {
      EXPECT_LE(p.p_memsz, 4096u);
    }
  }
}

// The program is as hardened as the toolchain makes it (position-independent,
// its relocated data made read-only after the start, no executable stack),
// with one .text in an executable segment and one .rodata in a segment that
// is not; laid out (where the linker took the layout script), the functions
// that the usual runs execute lie side by side at the start of .text and the
// built-in list of showers in the second half of .rodata.
TEST(Startup, HardenedAndLaidOut) {
  ASSERT_TRUE(program().isElf()) << SHOWER_PROGRAM;
  if (!program().usable()) GTEST_SKIP() << SHOWER_PROGRAM << " is no 64-bit ELF file: not read here";
  EXPECT_EQ(program().header().e_type, ET_DYN) << "not position-independent";
  bool relro = false, stack = false;
  for (const Elf64_Phdr& p : program().segments()) {
    relro = relro || p.p_type == PT_GNU_RELRO;
    if (p.p_type == PT_GNU_STACK) {
      stack = true;
      EXPECT_EQ(p.p_flags & PF_X, 0u) << "an executable stack";
    }
  }
  EXPECT_TRUE(relro) << "no GNU_RELRO segment";
  EXPECT_TRUE(stack) << "no GNU_STACK segment";

  const auto segmentFlags = [](std::uint64_t address) -> std::optional<std::uint32_t> {
    for (const Elf64_Phdr& p : program().segments()) {
      if (p.p_type == PT_LOAD && address >= p.p_vaddr && address < p.p_vaddr + p.p_memsz) return p.p_flags;
    }
    return std::nullopt;
  };
  std::optional<Elf64_Shdr> text, rodata;
  for (const auto& [name, section] : program().namedSections()) {
    for (auto& [wanted, found] : {std::pair<const char*, std::optional<Elf64_Shdr>*>{".text", &text},
                                  {".rodata", &rodata}}) {
      if (name != wanted) continue;
      EXPECT_FALSE(found->has_value()) << "two sections " << name;
      *found = section;
    }
  }
  ASSERT_TRUE(text && rodata) << "no .text or no .rodata";
  const std::optional<std::uint32_t> textFlags = segmentFlags(text->sh_addr), dataFlags = segmentFlags(rodata->sh_addr);
  ASSERT_TRUE(textFlags && dataFlags) << ".text or .rodata outside the loaded segments";
  EXPECT_NE(*textFlags & PF_X, 0u) << ".text in a segment that is not executable";
  EXPECT_EQ(*dataFlags & PF_X, 0u) << ".rodata in an executable segment";
  EXPECT_EQ(*dataFlags & PF_W, 0u) << ".rodata in a writable segment";

#if SHOWER_LAYOUT
  // The functions of the list that the program has: all of them in the first
  // quarter of .text (here some 16 %, with the C runtime's start, libgcc's
  // helpers and the parts of the functions set aside as seldom run among
  // them; scattered, they reach its end).
  std::ifstream list(std::string(SHOWER_SOURCE_DIR) + "/cmake/hot_text.txt");
  std::uint64_t sizes = 0, last = 0;
  int found = 0;
  for (std::string name; std::getline(list, name);) {
    if (name.empty() || name[0] == '#' || name.ends_with(".cold")) continue;
    const std::optional<Elf64_Sym> sym = program().symbol(name);
    if (!sym || ELF64_ST_TYPE(sym->st_info) != STT_FUNC) continue;
    ++found;
    sizes += sym->st_size;
    last = std::max(last, sym->st_value + sym->st_size);
  }
  if (found == 0) GTEST_SKIP() << SHOWER_PROGRAM << " has no symbol table";
  EXPECT_LE(last - text->sh_addr, text->sh_size / 4)
      << found << " functions listed, " << sizes << " bytes, the last ends " << last - text->sh_addr
      << " bytes into .text (of " << text->sh_size << ")";
  if (const std::optional<Elf64_Sym> rows = program().symbol("_ZN6shower6detail12builtin_rowsE")) {
    EXPECT_GE(rows->st_value - rodata->sh_addr, rodata->sh_size / 2) << "the built-in list of showers early in .rodata";
  }
#endif
}

}  // namespace
