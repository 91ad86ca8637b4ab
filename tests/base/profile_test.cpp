/*
 * Checks ProfileFile, the reader and writer of settings files, against files whose exact bytes
 * each test writes first. Reads look up a section and key without regard to case, and fall back to
 * the caller's default when the file, key or number form is missing. Values are decoded from GBK,
 * and a value is cut to 2047 bytes. Writes change only the lines they touch, and only Save puts
 * them on disk. The unnamed helpers write and read bytes in binary mode, so "\r\n", byte-order
 * marks and invalid bytes reach the file and come back unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/base/text.h"
#include "platform/os/profile.h"

using yz::os::ProfileFile;

namespace {
// ::testing::TempDir() ends with a path separator, so plain concatenation gives a path inside it;
// a fixed name is overwritten on every run.
std::string TempPath(const char* name) { return ::testing::TempDir() + name; }
void WriteRaw(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are on disk before
  // ProfileFile opens the path.
  std::ofstream(path, std::ios::binary) << bytes;
}
std::string ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

// Nothing is created on disk: Exists stays false and every read answers the default it was given.
TEST(Profile, MissingFileGivesDefaults) {
  ProfileFile f(TempPath("does-not-exist.ini"));
  EXPECT_FALSE(f.Exists());
  EXPECT_EQ(f.ReadString("user", "subsys_id", "x"), "x");
  EXPECT_EQ(f.ReadInteger("report", "once_order_report_code", 501), 501);
}

TEST(Profile, IntegersTextsAndCase) {
  std::string path = TempPath("p1.ini");
  // Written as GBK with CRLF ends, as a site keeps it, with hex and '$' integers, spaces around
  // '=', a comment line and a duplicate key.
  WriteRaw(path, yz::text::ToGbk("[COLOR]\r\nYZ_INPUT=0x8000000D\r\nyz_confirm = 16711680 \r\nyz_proc=$FF\r\n"
                                 "yz_stop=abc\r\nbig=2147483648\r\nneg=-5\r\n[user]\r\nward_name= 内科一病区 \r\n"
                                 "quoted=\"a b\"\r\n; comment=1\r\ndup=first\r\ndup=second\r\n"));
  ProfileFile f(path);
  // 0x8000000D is above the signed 32-bit range, so ReadInteger gives back its bit pattern; the
  // cast turns it back into the unsigned value.
  EXPECT_EQ(static_cast<uint32_t>(f.ReadInteger("color", "yz_input", 0)), 0x8000000Du);
  EXPECT_EQ(f.ReadInteger("color", "yz_confirm", 0), 16711680);
  EXPECT_EQ(f.ReadInteger("color", "yz_proc", 0), 255);
  EXPECT_EQ(f.ReadInteger("color", "yz_stop", 255), 255);
  // 2147483648 is one past the largest 32-bit integer, so it is refused like "abc" and the default
  // 7 comes back.
  EXPECT_EQ(f.ReadInteger("color", "big", 7), 7);
  EXPECT_EQ(f.ReadInteger("color", "neg", 7), -5);
  EXPECT_EQ(f.ReadString("User", "WARD_NAME", ""), "内科一病区");
  EXPECT_EQ(f.ReadString("user", "quoted", ""), "a b");
  EXPECT_FALSE(f.HasKey("user", "comment"));
  // Of two equal keys in one section, the first one wins.
  EXPECT_EQ(f.ReadString("user", "dup", ""), "first");
}

TEST(Profile, InvalidBytesAndOverlongValues) {
  std::string path = TempPath("p2.ini");
  // Invalid GBK bytes, a 3000-byte value and a value with a leading zero all sit in one section.
  WriteRaw(path, "[user]\r\nsubsys_id=ab\xFF\xFE" "cd\r\nhospital=" + std::string(3000, 'h') + "\r\nyp_zy=01\r\n");
  ProfileFile f(path);
  std::string s = f.ReadString("user", "subsys_id", "");
  EXPECT_TRUE(yz::text::IsValidUtf8(s));
  EXPECT_EQ(s.substr(0, 2), "ab");
  // The 3000-byte value comes back cut to 2047 bytes.
  EXPECT_EQ(f.ReadString("user", "hospital", "").size(), 2047u);
  EXPECT_EQ(f.ReadString("user", "yp_zy", ""), "01");
}

TEST(Profile, WriteKeepsOtherLinesAndStoresGbk) {
  std::string path = TempPath("p3.ini");
  WriteRaw(path, "; site settings\r\n[user]\r\nyp_zy=01\r\n[report]\r\nx=1\r\n");
  ProfileFile f(path);
  // The key is matched without regard to case, but the line keeps its stored spelling "yp_zy".
  f.WriteString("USER", "YP_ZY", "02");
  f.WriteString("user", "dept_name", "内科");
  // The section "Selected" does not exist yet, so it is added at the end of the file.
  f.WriteInteger("Selected", "supply_sql_tag", 128);
  // The raw bytes below are read only after Save.
  f.Save();
  std::string raw = ReadRaw(path);
  EXPECT_NE(raw.find("; site settings"), std::string::npos);
  EXPECT_NE(raw.find("yp_zy=02"), std::string::npos);  // the stored spelling of the key is kept
  EXPECT_NE(raw.find(yz::text::ToGbk("dept_name=内科")), std::string::npos);
  ProfileFile g(path);
  EXPECT_EQ(g.ReadString("user", "yp_zy", ""), "02");
  EXPECT_EQ(g.ReadString("user", "dept_name", ""), "内科");
  EXPECT_EQ(g.ReadInteger("selected", "supply_sql_tag", 0), 128);
  EXPECT_EQ(g.ReadInteger("report", "x", 0), 1);
  // The new key lands inside its section, not at the end of the file.
  EXPECT_LT(raw.find("dept_name"), raw.find("[report]"));
}

// Saving writes back every byte it does not change: each case is a file as a site has it, the
// keys the module writes, and the exact bytes expected on disk afterwards.
TEST(Profile, SaveKeepsEveryByteItDoesNotChange) {
  // One file as a site has it, the keys written to it and the exact bytes expected after Save.
  struct Case {
    const char* what;
    std::string before;
    std::vector<std::pair<std::string, std::string>> writes;  // "section/key", value
    std::string after;
  };
  // These bytes are not GBK; the cases use them on lines that are not changed, to show that such
  // lines are copied byte for byte.
  const std::string bad = "\xFF\x81=\x80";  // not GBK
  const std::string gbkName = yz::text::ToGbk("病区");
  std::vector<Case> cases = {
      {"LF line ends stay LF, a new key takes the file's line end",
       "[user]\nyp_zy=01\n; note\n\n[report]\nx=1\n", {{"user/YP_ZY", "02"}, {"user/dept", "d"}},
       "[user]\nyp_zy=02\ndept=d\n; note\n\n[report]\nx=1\n"},
      {"mixed line ends and invalid bytes on untouched lines",
       "[user]\r\nname=" + bad + "\n[a]\r\nk = v \r\n", {{"A/K", "w"}},
       "[user]\r\nname=" + bad + "\n[a]\r\nk = w\r\n"},
      {"invalid bytes in the key's own line before '=' stay",
       "[a]\r\nk" + bad.substr(0, 1) + "x=1\r\nkx=2\r\n", {{"a/kx", "3"}},
       "[a]\r\nk" + bad.substr(0, 1) + "x=1\r\nkx=3\r\n"},
      {"a last line without a line end gets one before a new line",
       "[a]\nk=1", {{"a/j", "2"}}, "[a]\nk=1\nj=2\n"},
      {"a new section goes at the end after a blank line, in GBK",
       "[a]\r\nk=1\r\n", {{"user/ward", "病区"}},
       "[a]\r\nk=1\r\n\r\n[user]\r\nward=" + gbkName + "\r\n"},
      {"a byte-order mark is kept and the file stays UTF-8",
       "\xEF\xBB\xBF[server]\nappserver=a\n", {{"server/appserver", "病区"}},
       "\xEF\xBB\xBF[server]\nappserver=病区\n"},
      {"a header with text after ']' is its section",
       "[server]x\r\nk=1\r\n", {{"server/k", "2"}}, "[server]x\r\nk=2\r\n"},
      {"an unchanged save is the file itself", "[a]\n k\t=\t1\t\n" + bad + "\n\n", {}, "[a]\n k\t=\t1\t\n" + bad + "\n\n"},
  };
  // Every case reuses one path; WriteRaw replaces the whole file each time.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = TempPath("bytes.ini");
    WriteRaw(path, c.before);
    ProfileFile f(path);
    for (auto& [where, value] : c.writes) {
      size_t slash = where.find('/');
      // "section/key" is split at its first slash.
      f.WriteString(where.substr(0, slash), where.substr(slash + 1), value);
    }
    // Save runs even when there are no writes, so the last case checks that an unchanged file is
    // written back byte for byte.
    f.Save();
    EXPECT_EQ(ReadRaw(path), c.after);
  }
}

// The first section of a file with a byte-order mark is read like any other.
TEST(Profile, ByteOrderMarkAndHeaderWithText) {
  std::string path = TempPath("bom.ini");
  // The byte-order mark comes right before the first header, and the second header has text after
  // its ']'.
  WriteRaw(path, "\xEF\xBB\xBF[server]\r\nappserver=病区\r\n[user]tail\r\nyp_zy=01\r\n");
  ProfileFile f(path);
  EXPECT_EQ(f.ReadString("server", "appserver", ""), "病区");
  EXPECT_EQ(f.ReadString("user", "yp_zy", ""), "01");
}
