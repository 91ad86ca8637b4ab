/*
 * Picks how a connection reaches its server from its computer name. A name that yields an embedded
 * location goes to the process-wide factory set through SetEmbeddedFactory. Any other name must
 * parse as host:port and goes to the network transport. The factory must be installed before
 * TransportFor is asked for an embedded location.
 */
#include "remote/transport.h"

#include <cstdlib>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "remote/network.h"

namespace yz::remote {
namespace {

EmbeddedFactory& Factory() {
  // A function-local static is built on its first use, so setting and reading the factory work in
  // whatever order other statics of the process are initialised.
  static EmbeddedFactory factory;
  return factory;
}

}  // namespace

std::string EmbeddedLocation(const std::string& computerName) {
  std::string name = text::Trim(computerName);
  if (name.empty()) {
    const char* env = std::getenv("YZ_DATABASE");
    if (env && *env) return env;
    return "yzdemo.db";
  }
  // The prefix test ignores case, and substr(7) drops the seven characters of the prefix from the
  // trimmed name: "SQLite:a.db" answers "a.db", and "sqlite::memory:" answers ":memory:".
  if (text::StartsWith(text::Lower(name), "sqlite:")) return name.substr(7);
  // The reference servers over a PostgreSQL database (the location keeps its prefix).
  if (text::StartsWith(text::Lower(name), "postgresql:")) return name;
  // An empty answer makes TransportFor try the name as host:port.
  return {};
}

void SetEmbeddedFactory(EmbeddedFactory factory) { Factory() = std::move(factory); }
bool HasEmbeddedFactory() { return static_cast<bool>(Factory()); }

std::shared_ptr<Transport> TransportFor(const std::string& computerName) {
  std::string location = EmbeddedLocation(computerName);
  if (location.empty()) {
    std::string host;
    int port = 0;
    if (ParseHostPort(computerName, &host, &port)) return NetworkTransport(host, port);
    throw Error("Application server computer '" + computerName +
                "' cannot be reached: name the embedded servers (empty computer name or sqlite:<file>) or a "
                "yzserver as host:port");
  }
  // Checked only after the name proved embedded, so network names work without any factory.
  if (!Factory()) throw Error("No embedded application servers are installed in this process");
  auto t = Factory()(location);
  if (!t) throw Error("The embedded application servers cannot open '" + location + "'");
  return t;
}

}  // namespace yz::remote
