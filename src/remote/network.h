// The network transport: connections whose computer name is "host:port" reach a yzserver
// over HTTPS (wire.h). The settings say how to prove the workstation is trusted and how to
// trust the server.
#pragma once
#include <memory>
#include <string>

namespace yz::remote {

class Transport;

struct NetworkSettings {
  std::string siteKey;      // the site's shared key, sent with every call
  std::string caFile;       // certificates that sign the server's; empty: the system's store
  std::string workstation;  // for the server's log; the host name unless set
  std::string user;         // the user working at the workstation, for the server's log
  int connectTimeoutSeconds = 5;
  int callTimeoutSeconds = 300;  // a long save may take this long before the call is lost
};

// The process's settings, first read from the environment: YZ_SITE_KEY_FILE (a file holding
// the key) or YZ_SITE_KEY, and YZ_SERVER_CA. Changes apply to transports made afterwards,
// except the user, which every call reads.
NetworkSettings& Network();
// Reads the site key from a file (its first line, without surrounding blanks); throws
// yz::Error naming the file when it cannot be read or is empty.
std::string ReadSiteKeyFile(const std::string& path);

// "host:port" with a port of 1..65535 (an IPv6 address in brackets: "[::1]:7411").
bool ParseHostPort(const std::string& name, std::string* host, int* port);

// The transport to one yzserver; connections to the same computer share it (and its TLS
// connection, kept open between calls).
std::shared_ptr<Transport> NetworkTransport(const std::string& host, int port);

}  // namespace yz::remote
