// The group template servers: the template heads and rows the template editor maintains, and
// the numbers it takes for a new template and a new row.
#include <cstdio>

#include "servers/registry.h"

namespace yz::servers {

void AddTemplateServers(ServerMap& m) {
  ServerDef& s = m["yz_data.rt_comyzneedzd"];
  s.providers["dsp_pattern"] = {"yz_pattern",
                                "select pattern_code, pattern_name, py_code, d_code, sort_code, cy_flag, exec_unit, "
                                "dept_sn, ward_sn from yz_pattern order by sort_code, pattern_code",
                                {"pattern_code"},
                                {}};
  s.providers["dsp_yz_pattern"] = {"yz_pattern_order",
                                   "select pattern_code, act_order_no, order_code, serial, order_name, order_type, "
                                   "frequ_code, supply_code, drug_specification, doseage, doseage_unit, "
                                   "charge_amount, drug_occ, mini_unit, parent_no, group_no, instruction, discription "
                                   "from yz_pattern_order where pattern_code = :spatter_code order by act_order_no",
                                   {"pattern_code", "act_order_no"},
                                   {}};
  // The drug record and the unit names are the order data server's own.
  const ServerDef& orders = m.at("qz_datacom.qz_yzdata");
  s.providers["dsp_yp_dict"] = orders.providers.at("dsp_yp_dict");
  s.providers["dsp_yp_unit"] = orders.providers.at("dsp_yp_unit");

  ServerDef& numbers = m["yz_logic1.yzcom_inputgroup"];
  // Template codes are "P" and three digits or more ("P004").
  numbers.methods["get_pattern_code"] = [](Instance& in, VariantArray&) {
    char code[16];
    std::snprintf(code, sizeof code, "P%03d", NextOrderNumbers(in, "pattern", 1).ToInt());
    return Variant(std::string(code));
  };
  numbers.methods["get_p_act_order_no"] = [](Instance& in, VariantArray&) {
    return NextOrderNumbers(in, "patternrow", 1);
  };
}

}  // namespace yz::servers
