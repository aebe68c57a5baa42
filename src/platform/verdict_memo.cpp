/*
 * Keeps a memo file made of a two-line header and a copy of the checked bytes. Remember writes it
 * and Vouches rebuilds the same header to compare against, so the header must come out identical
 * throughout one build. Outside the web, that identity includes the build id found by walking the
 * program's ELF notes.
 */
#include "platform/verdict_memo.h"

#include <cstring>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <link.h>
#endif

#include <fmt/format.h>

#include "platform/data_file.h"
#include "platform/user_folder.h"
#include "platform/whole_file.h"

namespace qor::engine {

namespace fs = std::filesystem;

namespace {

#ifndef QOR_VERSION_TEXT
#define QOR_VERSION_TEXT "unversioned"
#endif

// Part of the compared header, so changing this text makes existing memos fail to match.
constexpr const char* kMemoTitle = "qor verdict memo 1";
// Past the largest data file, room for the header.
constexpr uintmax_t kMaxMemoBytes = kMaxDataFileBytes + 4096;

#ifndef __EMSCRIPTEN__
// The GNU build id note of the main program, in hex; empty when it has none.
std::string ExecutableBuildId() {
  std::string id;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) -> int {
        // The first object listed is the executable itself.
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_NOTE) continue;
          const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
          const unsigned char* end = at + ph.p_memsz;
          while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const unsigned char* name = at + sizeof note;
            // Name and descriptor are each padded to four bytes: a size of 5 takes 8, a size of 20
            // stays 20.
            const unsigned char* desc = name + ((note.n_namesz + 3) & ~3u);
            const unsigned char* next = desc + ((note.n_descsz + 3) & ~3u);
            // A note whose sizes run past the segment ends the walk before its name or descriptor
            // is read.
            if (next > end) break;
            // The size of 4 counts the terminating null, which memcmp checks too.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
              auto& text = *static_cast<std::string*>(out);
              for (uint32_t b = 0; b < note.n_descsz; ++b) text += fmt::format("{:02x}", desc[b]);
              return 1;
            }
            at = next;
          }
        }
        // A nonzero return stops the iteration, so a shared library's build id is never taken for
        // the program's.
        return 1;
      },
      &id);
  return id;
}
#endif

}  // namespace

std::string BuildIdentity() {
#ifdef __EMSCRIPTEN__
  return QOR_VERSION_TEXT;
#else
  static const std::string identity = std::string(QOR_VERSION_TEXT) + " " + ExecutableBuildId();
  return identity;
#endif
}

std::string VerdictMemo::Header() const { return fmt::format("{}\n{}\n", kMemoTitle, BuildIdentity()); }

bool VerdictMemo::Vouches(std::string_view bytes) const {
  if (path_.empty()) return false;
  std::string text;
  if (!ReadDataFile(path_.string(), text, kMaxMemoBytes).empty()) return false;
  const std::string header = Header();
  // The sizes must match exactly, so a memo with extra bytes at the end fails as a shortened one
  // does.
  return text.size() == header.size() + bytes.size() && std::string_view(text).starts_with(header) &&
         std::string_view(text).substr(header.size()) == bytes;
}

std::string VerdictMemo::Remember(std::string_view bytes) const {
  if (path_.empty()) return {};
  std::error_code ec;
  if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
  // Stays clear when the path has no parent or the folder already exists.
  if (ec) return fmt::format("{}: the folder cannot be made: {}", path_.string(), ec.message());
  std::string text = Header();
  text.append(bytes);
  return WriteWholeFile(path_, text);
}

fs::path DefaultCachePath(const std::string& name) {
#ifdef __EMSCRIPTEN__
  (void)name;
  return {};
#else
  const fs::path folder = UserFolder("XDG_CACHE_HOME", ".cache");
  // Joining an empty folder with the name would give a path relative to the working directory.
  return folder.empty() ? folder : folder / name;
#endif
}

}  // namespace qor::engine
