/*
 * Keeps an ini settings file in memory through text::IniText. The constructor reads the file's
 * bytes once, and every read and write works on that copy. Save writes the whole copy back.
 * ReadInteger and ReadBool both go through ParseProfileInteger, so a malformed number falls back
 * to the default in the same way as a missing key.
 */
#include "platform/os/profile.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace yz::os {

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary);
  // A missing or unreadable file leaves exists_ false and ini_ empty, so every read gives its
  // default.
  if (!in) return;
  exists_ = true;
  std::stringstream ss;
  ss << in.rdbuf();
  ini_ = text::IniText(ss.str());
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
  // A null output pointer asks only whether the key is present.
  return ini_.Find(section, key, nullptr);
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  std::string v;
  if (ini_.Find(section, key, &v)) return v;
  return std::string(def);
}

bool ProfileFile::ParseProfileInteger(std::string_view t, int32_t* out) {
  std::string s = text::Trim(t);
  if (s.empty()) return false;
  bool neg = false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  bool hex = false;
  // compare(i, 2, ...) looks only at the characters that are left, so "0" or "-0" alone is not
  // taken as a "0x" prefix.
  if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0) {
    hex = true;
    i += 2;
  } else if (i < s.size() && s[i] == '$') {
    hex = true;
    i += 1;
  }
  // A sign or prefix with no digits after it, such as "-", "0x" or "$", is not a number.
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (hex && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    v = v * (hex ? 16 : 10) + d;
    // Checking after every digit keeps v below 2^32 before the next multiply, so v * 16 + d cannot
    // overflow 64 bits.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    uint32_t bits = static_cast<uint32_t>(v);
    // Hex gives a 32-bit pattern and a sign negates it modulo 2^32. For example, "$FFFFFFFF" reads
    // as -1 and "-0x1" also gives -1.
    if (neg) bits = 0u - bits;
    *out = static_cast<int32_t>(bits);
    return true;
  }
  // Decimal allows one more value on the negative side. "-2147483648" is accepted, but
  // "2147483648" and "4000000000" are rejected.
  if (neg ? v > 2147483648ull : v > 2147483647ull) return false;
  *out = neg ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  std::string value;
  int32_t v;
  // A present key with an unparsable value gives def, just like a missing key.
  if (ini_.Find(section, key, &value) && ParseProfileInteger(value, &v)) return v;
  return def;
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any nonzero integer is true, so "2" is true and "0x0" is false. A non-number gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  ini_.Set(section, key, value);
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  // The value is written as a 64-bit decimal. A value outside the 32-bit range is saved, but
  // ReadInteger later returns the default for it.
  WriteString(section, key, std::to_string(value));
}

void ProfileFile::Save() const {
  // ini_.Bytes() gives the whole file contents to be written.
  std::string gbk = ini_.Bytes();
  std::string tmp = path_ + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) throw Error("Cannot write the settings file " + path_);
    f.write(gbk.data(), static_cast<std::streamsize>(gbk.size()));
    if (!f) throw Error("Cannot write the settings file " + path_);
  }
  if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
    // When the rename fails, the side file is removed so no leftover stays beside the settings
    // file.
    std::remove(tmp.c_str());
    throw Error("Cannot write the settings file " + path_);
  }
}

}  // namespace yz::os
