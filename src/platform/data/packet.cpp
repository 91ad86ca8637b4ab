// Data packets and their JSON form.
#include "platform/data/packet.h"

#include <cstdint>

#include "platform/data/packet_json.h"

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace yz::data {

using Json = nlohmann::json;

// How deep a packet document may nest (the document, its rows and their values together).
constexpr int kMaxPacketDepth = 100;

// Finds a column by name without regard to case. When names repeat, the first match wins; -1 means
// no match.
int DataPacket::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (text::SameText(columns[i].name, name)) return static_cast<int>(i);
  return -1;
}

namespace {

// Standard base64 alphabet; padding uses '='.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each 3 bytes become 4 characters. A 1- or 2-byte tail is zero-filled and padded with '=', e.g.
// "ab" gives "YWI=".
std::string Base64Encode(std::string_view in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned n = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += kB64[(n >> 6) & 63];
    out += kB64[n & 63];
  }
  if (i < in.size()) {
    unsigned n = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += i + 1 < in.size() ? kB64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Collects 6 bits per character and emits a byte whenever 8 are held. The first '=' ends the
// input; any other character outside the alphabet, whitespace included, throws.
std::string Base64Decode(std::string_view in) {
  std::string out;
  unsigned buf = 0;
  int bits = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=') break;
    else throw Error("Data packet: invalid base64 text");
    buf = (buf << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buf >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

// Plain JSON kinds map directly. Kinds JSON lacks become tagged objects that ValueFromJson reads
// back: {"u":1} for unassigned, {"dt": text} for a date-time and {"b64": text} for bytes.
Json ValueToJson(const Variant& v) {
  switch (v.Type()) {
    case VarType::Unassigned: return Json{{"u", 1}};
    case VarType::Null: return nullptr;
    case VarType::Bool: return v.ToBool();
    case VarType::Int:
    case VarType::Int64: return v.ToInt64();
    case VarType::Double: return v.ToDouble();
    case VarType::Text: return v.ToString();
    // Date-times are written with milliseconds in this fixed layout.
    case VarType::DateTime: return Json{{"dt", v.ToDateTime().Format("yyyy-mm-dd hh:nn:ss.zzz")}};
    case VarType::Bytes: return Json{{"b64", Base64Encode(v.AsBytes().data)}};
    case VarType::Array: {
      Json a = Json::array();
      for (const auto& e : v.AsArray()) a.push_back(ValueToJson(e));
      return a;
    }
  }
  return nullptr;
}

// Integers come back as the narrowest fit: int within 32 bits, otherwise int64, and an unsigned
// above INT64_MAX as a double. E.g. 5 gives int and 3000000000 gives int64.
Variant ValueFromJson(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return Variant();
    case Json::value_t::boolean: return Variant(j.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return Variant(static_cast<double>(j.get<uint64_t>()));
      int64_t n = j.get<int64_t>();
      if (n >= INT32_MIN && n <= INT32_MAX) return Variant(static_cast<int>(n));
      return Variant(n);
    }
    case Json::value_t::number_float: return Variant(j.get<double>());
    case Json::value_t::string: return Variant(j.get<std::string>());
    case Json::value_t::array: {
      VariantArray a;
      for (const auto& e : j) a.push_back(ValueFromJson(e));
      return Variant(std::move(a));
    }
    case Json::value_t::object: {
      // Only the tag key is checked, and u wins over dt, dt over b64.
      if (j.contains("u")) return Variant::Unassigned();
      if (j.contains("dt")) return Variant(DateTime::ParseOrThrow(j.at("dt").get<std::string>()));
      if (j.contains("b64")) return Variant(Bytes{Base64Decode(j.at("b64").get<std::string>())});
      throw Error("Data packet: unknown value object " + j.dump());
    }
    default: throw Error("Data packet: unsupported value " + j.dump());
  }
}

namespace {

const char* StatusCode(RowStatus s) {
  switch (s) {
    case RowStatus::Modified: return "m";
    case RowStatus::Inserted: return "i";
    case RowStatus::Deleted: return "d";
    // Unmodified, and any other status, is written as "u".
    default: return "u";
  }
}

RowStatus StatusFromCode(const std::string& s) {
  if (s == "u") return RowStatus::Unmodified;
  if (s == "m") return RowStatus::Modified;
  if (s == "i") return RowStatus::Inserted;
  if (s == "d") return RowStatus::Deleted;
  throw Error("Data packet: unknown row status '" + s + "'");
}

// A whole number member of an object within [lo, hi]; `def` when it is missing. A fraction, a
// number out of range or another kind of value is refused (converting it would be undefined).
int IntMember(const Json& o, const char* key, int def, int lo, int hi) {
  auto it = o.find(key);
  if (it == o.end()) return def;
  if (it->is_number_integer()) {
    if (it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(hi)
                                 : it->get<int64_t>() >= lo && it->get<int64_t>() <= hi)
      return static_cast<int>(it->get<int64_t>());
  }
  throw Error(std::string("Data packet: \"") + key + "\" is " + it->dump() + ", not a whole number from " +
              std::to_string(lo) + " to " + std::to_string(hi));
}

}  // namespace

// Writes {"version":1,"columns":[...],"rows":[...]}. Each column lists name, type and size, with
// required, readOnly and key present only when true; each row gives its status code under s and
// its values in column order under v.
Json PacketToJson(const DataPacket& packet) {
  const auto& columns = packet.columns;
  const auto& rows = packet.rows;
  Json cols = Json::array();
  for (const auto& c : columns) {
    Json jc{{"name", c.name}, {"type", std::string(FieldTypeName(c.type))}, {"size", c.size}};
    if (c.required) jc["required"] = true;
    if (c.readOnly) jc["readOnly"] = true;
    if (c.key) jc["key"] = true;
    cols.push_back(std::move(jc));
  }
  Json rs = Json::array();
  for (const auto& r : rows) {
    Json vals = Json::array();
    for (const auto& v : r.values) vals.push_back(ValueToJson(v));
    rs.push_back(Json{{"s", StatusCode(r.status)}, {"v", std::move(vals)}});
  }
  return Json{{"version", 1}, {"columns", std::move(cols)}, {"rows", std::move(rs)}};
}

std::string DataPacket::ToJson() const {
  // The replace handler turns invalid UTF-8 in texts into replacement characters instead of
  // throwing.
  return PacketToJson(*this).dump(-1, ' ', false, Json::error_handler_t::replace);
}

DataPacket DataPacket::FromJson(std::string_view json) {
  Json doc;
  try {
    // Values nest (arrays in arrays); reading and freeing them recurses once per level.
    doc = Json::parse(json.begin(), json.end(), [](int depth, Json::parse_event_t, Json&) {
      // The callback sees each level as parsing enters it, and throwing there stops the parse
      // early.
      if (depth > kMaxPacketDepth)
        throw Error("Data packet: values nested deeper than " + std::to_string(kMaxPacketDepth) + " levels");
      return true;
    });
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(std::string("Data packet is not valid JSON: ") + e.what());
  }
  return PacketFromJson(doc);
}

// Reads back PacketToJson's form. version must be 1, and a missing one reads as 0 and fails;
// columns and rows are required; flags default to false and row status defaults to "u".
DataPacket PacketFromJson(const Json& doc) {
  DataPacket p;
  try {
    if (!doc.is_object()) throw Error("Data packet: the document is not an object");
    int version = IntMember(doc, "version", 0, INT32_MIN, INT32_MAX);
    if (version != 1) throw Error("Data packet: unsupported version " + std::to_string(version));
    // at throws on a missing key, and the catch below turns such library errors into Error.
    for (const auto& jc : doc.at("columns")) {
      PacketColumn c;
      c.name = jc.at("name").get<std::string>();
      std::string type = jc.at("type").get<std::string>();
      if (!ParseFieldType(type, &c.type)) throw Error("Data packet: unknown column type '" + type + "'");
      c.size = IntMember(jc, "size", 0, 0, INT32_MAX);
      c.required = jc.value("required", false);
      c.readOnly = jc.value("readOnly", false);
      c.key = jc.value("key", false);
      p.columns.push_back(std::move(c));
    }
    for (const auto& jr : doc.at("rows")) {
      PacketRow r;
      r.status = StatusFromCode(jr.value("s", std::string("u")));
      const auto& vals = jr.at("v");
      // Each row must give exactly one value per column, so index lookups by column stay inside
      // the row.
      if (vals.size() != p.columns.size())
        throw Error("Data packet: a row has " + std::to_string(vals.size()) + " values for " +
                    std::to_string(p.columns.size()) + " columns");
      r.values.reserve(vals.size());
      for (const auto& v : vals) r.values.push_back(ValueFromJson(v));
      p.rows.push_back(std::move(r));
    }
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(std::string("Data packet is malformed: ") + e.what());
  }
  return p;
}

// The JSON text is carried as bytes; FromVariant also accepts it as text.
Variant DataPacket::ToVariant() const { return Variant(Bytes{ToJson()}); }

DataPacket DataPacket::FromVariant(const Variant& v) {
  if (v.Type() == VarType::Bytes) return FromJson(v.AsBytes().data);
  if (v.IsText()) return FromJson(v.ToString());
  throw Error("The value " + v.Debug() + " is not a record set");
}

}  // namespace yz::data
