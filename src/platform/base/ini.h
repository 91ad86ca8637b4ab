// The text of a settings (ini) file, as one reader and one writer for every program of the
// suite. The file's bytes are kept as read: a change rewrites only the line of the key it
// changes (or adds a line), so every other byte — comments, blank lines, each line's own line
// end, bytes that are not valid GBK, the spelling of keys — is written back exactly.
//
// The rule of a line, after blanks (<= ' ') are trimmed from both ends:
//   "[name]..."       a section header; the name is what stands between '[' and the first ']'
//                     (blanks trimmed); text after the ']' is ignored;
//   ";..." or "#..."  a comment;
//   "key=value"       an entry; key and value have their blanks trimmed;
//   anything else     kept, with no meaning.
// Sections and keys match without regard to ASCII case; the first entry in file order wins.
// The file is GBK (GB18030 decoding) unless it starts with a UTF-8 byte-order mark, in which
// case it is UTF-8 and the mark is kept.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace yz::text {

class IniText {
 public:
  IniText() = default;
  // The file's bytes as on disk.
  explicit IniText(std::string_view bytes);

  // The bytes to write back: the bytes read, with the changes made since.
  std::string Bytes() const;

  // The value of a key as the module reads it: blanks around it removed, then one pair of
  // enclosing quotes (" or '), cut to 2047 characters. `spelling` gets the key as the file
  // spells it. False when the key is missing.
  bool Find(std::string_view section, std::string_view key, std::string* value,
            std::string* spelling = nullptr) const;

  // Changes the value of the key (its line keeps the key's spelling, the blanks around '='
  // and its line end), or adds "key=value" after the last entry of the section, or adds the
  // section at the end. Line breaks in the value become blanks.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Longest value returned by Find, in characters.
  static constexpr size_t kMaxValue = 2047;

 private:
  struct Line {
    std::string bytes;  // the line as in the file, without its line end
    std::string end;    // "\r\n", "\n" or "" (the last line of a file without a final line end)
    enum Kind { Other, Section, Entry } kind = Other;
    std::string name;   // Section: its name; Entry: its key (as text)
    std::string value;  // Entry: its value (as text, blanks trimmed)
  };
  std::string Decode(std::string_view bytes) const;
  std::string Encode(std::string_view text) const;
  static Line Parse(std::string bytes, std::string end, const IniText& file);
  std::string NewLineEnd() const;

  bool utf8_ = false;  // the file started with a UTF-8 byte-order mark
  std::vector<Line> lines_;
};

}  // namespace yz::text
