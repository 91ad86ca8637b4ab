/*
 * Wraps the platform's remote connection, client record set, data source and data module as window
 * components, so each is owned by a window or module and can be found by name. Each constructor
 * passes the owner to ui::Component and sets the component name. For the connection and the record
 * set, it also registers the properties that scripts and front ends read or set. Bind links a
 * record set to a connection and a provider.
 */
#include "framework/components.h"

#include "framework/session.h"
#include "platform/base/variant.h"

namespace yz {

TDCOMConnection::TDCOMConnection(ui::Component* owner, const std::string& name, std::string progId, std::string classId)
    : ui::Component(owner), remote::Connection(std::move(progId), std::move(classId), {}) {
  SetName(name);
}

YZ_PROPS(TDCOMConnection, ui::Component,
         YZ_READONLY(ServerName),
         YZ_READONLY(ServerGUID),
         YZ_ACCESSOR(ComputerName),
         YZ_ACCESSOR(Connected),
         YZ_READONLY(ConnectCount))

// A data set's state as scripts and front ends read it.
static std::string StateText(data::DataSetState s) {
  switch (s) {
    case data::DataSetState::Inactive: return "dsInactive";
    case data::DataSetState::Browse: return "dsBrowse";
    case data::DataSetState::Edit: return "dsEdit";
    case data::DataSetState::Insert: return "dsInsert";
    case data::DataSetState::CalcFields: return "dsCalcFields";
  }
  // Reached only for a state value outside the five cases above. Such a value reads as inactive.
  return "dsInactive";
}

TClientDataSet::TClientDataSet(ui::Component* owner, const std::string& name)
    : ui::Component(owner), data::ClientDataSet(name) {
  SetName(name);
}

// The connection is kept both in connection_ and as the record set's remote server.
void TClientDataSet::Bind(TDCOMConnection* connection, std::string provider) {
  connection_ = connection;
  SetRemoteServer(connection);
  SetProviderName(std::move(provider));
}

// RecordCount, RecNo and ChangeCount read 0 while the set is inactive, so reading them never
// queries a closed set. Setting RecNo parses the text as an integer.
YZ_PROPS(TClientDataSet, ui::Component,
         YZ_ACCESSOR(Active),
         YZ_READONLY(ProviderName),
         YZ_CUSTOM_READONLY("RecordCount", std::to_string(c.Active() ? c.RecordCount() : 0)),
         YZ_CUSTOM("RecNo", std::to_string(c.Active() ? c.RecNo() : 0), c.SetRecNo(ui::ParseInt(v))),
         YZ_CUSTOM_READONLY("ChangeCount", std::to_string(c.Active() ? c.ChangeCount() : 0)),
         YZ_ACCESSOR(Filter),
         YZ_ACCESSOR(Filtered),
         YZ_READONLY(CommandText),
         YZ_CUSTOM_READONLY("State", StateText(c.State())),
         YZ_ACCESSOR(IndexFieldNames))

TDataSource::TDataSource(ui::Component* owner, const std::string& name, data::DataSet* dataSet)
    : ui::Component(owner), data::DataSource(dataSet) {
  SetName(name);
  // The data source has its own Name field apart from the component name. Both get the same text.
  data::DataSource::Name = name;
}

TDataModule::TDataModule(ui::Component* owner, const std::string& name) : ui::Component(owner) { SetName(name); }

const std::string& AppServerName() { return Session().settings.appserver; }

}  // namespace yz
