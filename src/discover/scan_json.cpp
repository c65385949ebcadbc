// The JSON library is used without exceptions on the reading side: the text is parsed with the
// non-throwing parse (a discarded value on a syntax error), and every member is looked at through
// the helpers below, which check the type before they take a value, so a document of any shape
// gives a sentence, never an exception. Writing replaces bytes that are not UTF-8 (a host may
// hand out any bytes in a package summary) instead of failing on them.
#include "discover/scan_json.h"

#include <nlohmann/json.hpp>

namespace kv::discover {

using nlohmann::json;
using ordered = nlohmann::ordered_json;  // written in the documented order

namespace {

// Every member is written, even an empty one, so an unknown value stands in the document as "".
// For the reader that is the same as a missing member.
ordered identityJson(const HostIdentity& h) {
  return {{"name", h.name},
          {"machine_id", h.machineId},
          {"dmi_uuid", h.dmiUuid},
          {"product_serial", h.productSerial},
          {"product_name", h.productName},
          {"vendor", h.vendor},
          {"board_serial", h.boardSerial}};
}

// Reads the members of one object; the first problem is kept and later reads do nothing.
class Reader {
 public:
  // Takes the caller's string as its only state: an empty string means no problem so far. The
  // string must therefore be cleared before the first read, as scanFromJson does, and must outlive
  // the Reader.
  explicit Reader(std::string* error) : error_(error) {}
  bool ok() const { return error_->empty(); }
  // Only the message is guarded. Reads after a failure still run and may fill in values, which is
  // harmless because scanFromJson gives its result out only if ok() holds at the end.
  void fail(const std::string& what) {
    if (ok()) *error_ = what;
  }
  // An optional text member.
  void text(const json& object, const char* key, const std::string& where, std::string* out) {
    auto it = object.find(key);
    // A missing member and an explicit null are treated alike: *out keeps what it held.
    if (it == object.end() || it->is_null()) return;
    // where is the path so far with its closing dot, so "host." and "name" give "host.name is not
    // a text".
    if (!it->is_string()) return fail(where + key + " is not a text");
    *out = it->get<std::string>();
  }
  // An optional array member; nullptr when absent.
  const json* array(const json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    // A wrong type also gives nullptr, so callers skip the member just as when it is absent; only
    // ok() tells the two cases apart.
    if (!it->is_array()) {
      fail(where + key + " is not a list");
      return nullptr;
    }
    // Points into the parsed document and is valid only as long as that document lives.
    return &*it;
  }
  const json* object(const json& parent, const char* key, const std::string& where) {
    auto it = parent.find(key);
    if (it == parent.end() || it->is_null()) return nullptr;
    if (!it->is_object()) {
      fail(where + key + " is not an object");
      return nullptr;
    }
    return &*it;
  }

 private:
  std::string* error_;
};

}  // namespace

std::string scanToJson(const Scan& scan) {
  // Started as an array so that a scan without packages writes [] and not null, which is what a
  // default value would give. The same holds for devices and skipped.
  ordered packages = ordered::array();
  for (const Package& p : scan.packages)
    packages.push_back({{"source", p.source},
                        {"name", p.name},
                        {"version", p.version},
                        {"summary", p.summary},
                        {"installed", p.installed}});
  ordered devices = ordered::array();
  for (const Device& d : scan.devices)
    devices.push_back({{"type", d.type},
                       {"name", d.name},
                       {"manufacturer", d.manufacturer},
                       {"serial", d.serial},
                       {"description", d.description}});
  ordered skipped = ordered::array();
  for (const SkippedSource& s : scan.sourcesSkipped) skipped.push_back({{"source", s.source}, {"reason", s.reason}});
  ordered doc = {{"format", kScanFormat},
                 {"version", kScanVersion},
                 {"scanned", scan.scanned},
                 {"scanner", scan.scanner},
                 {"host", identityJson(scan.host)},
                 {"os", {{"id", scan.os.id}, {"name", scan.os.name}, {"version", scan.os.version}}},
                 {"processor", scan.processor},
                 {"sources", {{"used", scan.sourcesUsed}, {"skipped", skipped}}},
                 {"packages", packages},
                 {"devices", devices}};
  return doc.dump(2, ' ', false, ordered::error_handler_t::replace) + "\n";
}

// Checks the format, then the version, and only then reads members, since the version decides
// whether the rest can be understood. *out is changed only on success, and *error is empty then.
bool scanFromJson(const std::string& text, Scan* out, std::string* error) {
  error->clear();
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    *error = "not a JSON document";
    return false;
  }
  // The order of the tests matters: on a const document, operator[] may only be used with a key
  // that exists. A format that is not a text simply compares unequal and is refused here too.
  if (!doc.is_object() || !doc.contains("format") || doc["format"] != kScanFormat) {
    *error = std::string("not a scan (no \"format\": \"") + kScanFormat + "\")";
    return false;
  }
  const auto version = doc.find("version");
  // Only a whole number passes; 1.0 and "1" are refused.
  if (version == doc.end() || !version->is_number_integer()) {
    *error = "the scan has no version number";
    return false;
  }
  // An unsigned number too big for long long comes out negative and is caught by the lower bound
  // below.
  const auto v = version->get<long long>();
  // With kScanVersion at 1, version 2 is refused with the remark about a newer program, version 0
  // without it.
  if (v < 1 || v > kScanVersion) {
    *error = "the scan is of version " + std::to_string(v) + ", this program reads version " +
             std::to_string(kScanVersion) + (v > kScanVersion ? " (made by a newer kovasto)" : "");
    return false;
  }

  // Filled apart from *out, so that a document failing halfway leaves the caller's scan as it was.
  Scan scan;
  Reader r(error);
  r.text(doc, "scanned", "", &scan.scanned);
  r.text(doc, "scanner", "", &scan.scanner);
  r.text(doc, "processor", "", &scan.processor);
  if (const json* h = r.object(doc, "host", "")) {
    r.text(*h, "name", "host.", &scan.host.name);
    r.text(*h, "machine_id", "host.", &scan.host.machineId);
    r.text(*h, "dmi_uuid", "host.", &scan.host.dmiUuid);
    r.text(*h, "product_serial", "host.", &scan.host.productSerial);
    r.text(*h, "product_name", "host.", &scan.host.productName);
    r.text(*h, "vendor", "host.", &scan.host.vendor);
    r.text(*h, "board_serial", "host.", &scan.host.boardSerial);
  }
  if (const json* os = r.object(doc, "os", "")) {
    r.text(*os, "id", "os.", &scan.os.id);
    r.text(*os, "name", "os.", &scan.os.name);
    r.text(*os, "version", "os.", &scan.os.version);
  }
  if (const json* s = r.object(doc, "sources", "")) {
    if (const json* used = r.array(*s, "used", "sources.")) {
      for (const json& u : *used) {
        if (!u.is_string()) {
          r.fail("sources.used holds something that is not a text");
          // Leaving the loop is enough: the recorded failure makes the check at the end refuse the
          // whole document.
          break;
        }
        scan.sourcesUsed.push_back(u.get<std::string>());
      }
    }
    if (const json* skipped = r.array(*s, "skipped", "sources.")) {
      for (const json& k : *skipped) {
        if (!k.is_object()) {
          r.fail("sources.skipped holds something that is not an object");
          break;
        }
        // Both members may be missing and then stay empty; nothing further is asked of a skipped
        // source.
        SkippedSource one;
        r.text(k, "source", "sources.skipped[].", &one.source);
        r.text(k, "reason", "sources.skipped[].", &one.reason);
        scan.sourcesSkipped.push_back(std::move(one));
      }
    }
  }
  if (const json* packages = r.array(doc, "packages", "")) {
    std::size_t i = 0;
    for (const json& p : *packages) {
      // The place counts from 0, so the third package gives "packages[2]." as the prefix of its
      // members.
      const std::string where = "packages[" + std::to_string(i++) + "].";
      if (!p.is_object()) {
        // Cuts the closing dot off, since the message is about the element itself: "packages[2] is
        // not an object".
        r.fail(where.substr(0, where.size() - 1) + " is not an object");
        break;
      }
      Package one;
      r.text(p, "source", where, &one.source);
      r.text(p, "name", where, &one.name);
      r.text(p, "version", where, &one.version);
      r.text(p, "summary", where, &one.summary);
      r.text(p, "installed", where, &one.installed);
      // A package needs a source that packageSource knows and a name; version, summary and
      // installed may be missing. These tests wait for ok() because a member of the wrong type was
      // left empty and has already been reported.
      if (r.ok() && !packageSource(one.source)) r.fail(where + "source \"" + one.source + "\" is not a package source");
      if (r.ok() && one.name.empty()) r.fail(where + "name is empty");
      scan.packages.push_back(std::move(one));
    }
  }
  if (const json* devices = r.array(doc, "devices", "")) {
    std::size_t i = 0;
    for (const json& d : *devices) {
      const std::string where = "devices[" + std::to_string(i++) + "].";
      if (!d.is_object()) {
        r.fail(where.substr(0, where.size() - 1) + " is not an object");
        break;
      }
      Device one;
      r.text(d, "type", where, &one.type);
      r.text(d, "name", where, &one.name);
      r.text(d, "manufacturer", where, &one.manufacturer);
      r.text(d, "serial", where, &one.serial);
      r.text(d, "description", where, &one.description);
      bool known = false;
      // The code must match exactly. The host's own type is refused even if the table lists it.
      for (const DeviceType& t : deviceTypes()) known = known || (one.type == t.code && one.type != kHostType);
      if (r.ok() && !known) r.fail(where + "type \"" + one.type + "\" is not a device type");
      scan.devices.push_back(std::move(one));
    }
  }
  // The one place where problems from all the reads above take effect.
  if (!r.ok()) return false;
  *out = std::move(scan);
  return true;
}

}  // namespace kv::discover
