-- Orders of the demo patients and the order dictionaries.

-- Routes the order rules name: 079 the route of a new child order, 087 TPN, a return route
-- and a discharge-medication route (class 4).
insert into yz_supply values ('079', '同组', 'TZ', '079', '2', 79);
insert into yz_supply values ('087', 'TPN', 'TPN', '087', '2', 87);
insert into yz_supply values ('090', '退药', 'TY', '090', '9', 90);
insert into yz_supply values ('091', '出院带药', 'CYDY', '091', '4', 91);

insert into yp_unit_name values ('BO', '玻璃瓶');
insert into yp_unit_name values ('g', '克');
insert into yp_unit_name values ('mg', '毫克');
insert into yp_unit_name values ('ml', '毫升');
insert into yp_unit_name values ('片', '片');
insert into yp_unit_name values ('瓶', '瓶');
insert into yp_unit_name values ('盒', '盒');
insert into yp_unit_name values ('粒', '粒');
insert into yp_unit_name values ('支', '支');

insert into yz_order_charge values ('Z0001', 1, '110200001', '一级护理', 15, 1, '0', '0', '100%', '0111');
insert into yz_order_charge values ('Z0002', 1, '110200002', '二级护理', 10, 1, '0', '0', '100%', '0111');
insert into yz_order_charge values ('Z0004', 1, '250100001', '血常规', 20, 1, '0', '0', '100%', '0401');
insert into yz_order_charge values ('Z0005', 1, '310700001', '心电图', 30, 1, '0', '0', '100%', '0402');
insert into yz_order_charge values ('Z0005', 2, '310700002', '心电图附加导联', 5, 1, '1', '0', '0%', '0402');
insert into yz_order_charge values ('S0001', 1, '331300001', '阑尾切除术', 800, 1, '0', '1', '80%', '0311');
insert into yz_order_charge values ('S0001', 2, '330100001', '麻醉费', 300, 1, '0', '0', '100%', '0311');

insert into yp_fit_icd values ('Y0002', 1, '细菌性肺炎');
insert into yp_fit_icd values ('Y0002', 2, '尿路感染');
insert into yp_fit_icd values ('Y0003', 1, '重症感染');

insert into yz_fit_flag values ('0', '适应症内');
insert into yz_fit_flag values ('1', '超适应症');

insert into yp_ward_drug values ('0101', '0111', 'Y0001', '01', 24);
insert into yp_ward_drug values ('0101', '0111', 'Y0005', '01', 60);

insert into yz_pattern_order values ('P001', 1, 'Y0002', '01', '头孢曲松钠注射液', 'BID', 'c', '002', '1g', 1, 'g', 2, 1,
  '支', null, '1011', null, null);
insert into yz_pattern_order values ('P001', 2, 'Y0005', '01', '氯化钠注射液', 'BID', 'c', '002', '0.9%:250ml', 250, 'ml', 2,
  250, '瓶', 1, '1016', null, null);

-- A treatment template of the ward (admission checks) and an infusion template of the surgical
-- ward, which doctors who keep to their own ward's templates may not use.
insert into yz_pattern values ('P002', '入院常规检查', 'RYCGJC', 'RYCG', 2, '0', null, '0101', '0111');
insert into yz_pattern_order values ('P002', 1, 'Z0004', '**', '血常规', 'ONCE', '3', null, null, null, null, 0, null,
  null, null, null, null, '血常规检查');
insert into yz_pattern_order values ('P002', 2, 'Z0005', '**', '心电图', 'ONCE', '3', null, null, null, null, 1, null,
  null, null, null, '床旁', '十二导联心电图');
insert into yz_pattern values ('P003', '术后补液组套', 'SHBYZT', 'SHBY', 3, '0', '0211', '0201', '0211');
insert into yz_pattern_order values ('P003', 1, 'Y0005', '01', '氯化钠注射液', 'QD', 'c', '002', '0.9%:250ml', 250, 'ml', 1,
  250, '瓶', null, '1016', null, null);
insert into xt_user_func values ('li', '', 'yz_only_input_own_pattern');

insert into yz_exclusive_order values ('02579', 'A1');
insert into yz_exclusive_order values ('02580', 'A1');
insert into yz_exclusive_order values ('Z0006', 'B1');
insert into yz_exclusive_order values ('Z0007', 'B1');
insert into yz_exclusive_order values ('Z0008', 'B1');
-- The nursing levels exclude one another: a new level stops the one running.
insert into yz_exclusive_order values ('Z0001', 'HL');
insert into yz_exclusive_order values ('Z0002', 'HL');
insert into yz_exclusive_order values ('Z0009', 'HL');
insert into yz_order_item values ('Z0009', '特级护理', '2', 'TJHL', 'TJHL', '4', '30', '特级护理', '0111', null, '0');
-- Rewriting the orders stops every running repeated order.
insert into yz_order_item values ('Z0010', '重整医嘱', '5', 'CZYZ', 'CZYZ', '2', '', '重整医嘱', '0111', null, '0');

-- Orders the server does not let a doctor stop now (when the ward checks stop limits).
insert into yz_stop_limit values (906, '该药品今日已摆药，请明日再停止');

insert into yz_op_time values (1, '08:00');
insert into yz_op_time values (2, '10:00');
insert into yz_op_time values (3, '14:00');

insert into yz_mzfs values ('01', '全身麻醉', '01', 'QSMZ');
insert into yz_mzfs values ('02', '椎管内麻醉', '02', 'ZGNMZ');
insert into yz_mzfs values ('03', '局部麻醉', '03', 'JBMZ');

-- The limit function's answers (an item not listed is allowed).
insert into yz_limit_rule values ('Y0003', '01', '美罗培南注射液为特殊使用级抗菌药物，须经会诊后使用');

-- Orders of 刘德明 (000100100, stay 1): nursing and diet confirmed, an infusion group being
-- executed, a blood count executed, and two orders entered but not yet confirmed.
insert into yz_act_order (act_order_no, order_name, patient_id, admiss_times, order_code, serial, order_time,
  enter_time, confirm_time, start_time, order_doctor, enter_oper, confirm_opera, frequ_code, order_type,
  status_flag, supply_code, drug_specification, doseage, doseage_unit, charge_amount, drug_occ, parent_no,
  print_order, exclusive_type, pay_self, group_no, infant_flag, emergency_flag, ope_flag, self_buy, instruction,
  discription, deleted_flag, alter_print_order, exec_unit, long_once_flag, fit_flag, mini_unit) values
  (901, '一级护理', '000100100', 1, 'Z0001', '**', '2024-05-01 10:30', '2024-05-01 10:31', '2024-05-01 10:40',
   '2024-05-01 10:30', '00002', '00002', '00005', 'ALWAYS', '2', '2', null, null, null, null, 1, null, null,
   '0', '0', '0', null, '0', '0', '0', '0', null, '一级护理', '0', 901, '0111', '1', '0', null),
  (902, '低盐低脂饮食', '000100100', 1, 'Z0003', '**', '2024-05-01 10:30', '2024-05-01 10:31', '2024-05-01 10:40',
   '2024-05-01 10:30', '00002', '00002', '00005', 'ALWAYS', '2', '2', null, null, null, null, 1, null, null,
   '0', '0', '0', null, '0', '0', '0', '0', null, '低盐低脂饮食', '0', 902, '0111', '1', '0', null),
  (903, '头孢曲松钠注射液', '000100100', 1, 'Y0002', '01', '2024-05-02 08:00', '2024-05-02 08:05',
   '2024-05-02 08:20', '2024-05-02 08:00', '00002', '00002', '00005', 'BID', 'c', '3', '002', '1g', 1, 'g', 2, 1,
   null, '0', '0', '0', '1011', '0', '0', '0', '0', '皮试阴性', null, '0', 903, '0111', '1', '0', '支'),
  (904, '氯化钠注射液', '000100100', 1, 'Y0005', '01', '2024-05-02 08:00', '2024-05-02 08:05',
   '2024-05-02 08:20', '2024-05-02 08:00', '00002', '00002', '00005', 'BID', 'c', '3', '002', '0.9%:250ml', 250,
   'ml', 2, 250, 903, '0', '0', '0', '1016', '0', '0', '0', '0', null, null, '0', 904, '0111', '1', '0', '瓶'),
  (905, '血常规', '000100100', 1, 'Z0004', '**', '2024-05-02 09:00', '2024-05-02 09:01', '2024-05-02 09:10',
   '2024-05-02 09:00', '00002', '00002', '00005', 'ONCE', '3', '3', null, null, null, null, 1, null, null,
   '0', '0', '0', null, '0', '0', '0', '0', null, '血常规检查', '0', 905, '0401', '0', '0', null),
  (906, '硝苯地平缓释片', '000100100', 1, 'Y0008', '01', '2024-05-06 08:00', '2024-05-06 08:02', null,
   '2024-05-06 08:00', '00002', '00002', null, 'QD', 'c', '1', '001', '20mg*30片', 20, 'mg', 1, 20, null,
   '0', '0', '0', '1011', '0', '0', '0', '0', '饭后服', null, '0', 906, '0111', '1', '0', '片'),
  (907, '心电图', '000100100', 1, 'Z0005', '**', '2024-05-06 08:10', '2024-05-06 08:11', null,
   '2024-05-06 08:10', '00002', '00002', null, 'ONCE', '3', '1', null, null, null, null, 1, null, null,
   '0', '0', '0', null, '0', '0', '0', '0', null, '十二导联心电图', '0', 907, '0402', '0', '0', null);

-- Orders of 王淑芬 (000100200, stay 1, charges locked): nursing and a drug confirmed, a blood
-- count confirmed this morning; none waits for confirmation.
insert into yz_act_order (act_order_no, order_name, patient_id, admiss_times, order_code, serial, order_time,
  enter_time, confirm_time, start_time, order_doctor, enter_oper, confirm_opera, frequ_code, order_type,
  status_flag, supply_code, drug_specification, doseage, doseage_unit, charge_amount, drug_occ, parent_no,
  print_order, exclusive_type, pay_self, group_no, infant_flag, emergency_flag, ope_flag, self_buy, instruction,
  discription, deleted_flag, alter_print_order, exec_unit, long_once_flag, fit_flag, mini_unit) values
  (921, '二级护理', '000100200', 1, 'Z0002', '**', '2024-05-04 14:30', '2024-05-04 14:31', '2024-05-04 14:40',
   '2024-05-04 14:30', '00004', '00004', '00005', 'ALWAYS', '2', '2', null, null, null, null, 1, null, null,
   '0', '0', '0', null, '0', '0', '0', '0', null, '二级护理', '0', 921, '0111', '1', '0', null),
  (922, '阿莫西林胶囊', '000100200', 1, 'Y0001', '01', '2024-05-04 15:00', '2024-05-04 15:02', '2024-05-04 15:10',
   '2024-05-04 15:00', '00004', '00004', '00005', 'TID', 'c', '2', '001', '0.25g*24粒', 0.5, 'g', 2, 2, null,
   '0', '0', '0', '1011', '0', '0', '0', '0', null, null, '0', 922, '0111', '1', '0', '粒'),
  (923, '血常规', '000100200', 1, 'Z0004', '**', '2024-05-06 07:30', '2024-05-06 07:31', '2024-05-06 07:40',
   '2024-05-06 07:30', '00004', '00004', '00005', 'ONCE', '3', '2', null, null, null, null, 1, null, null,
   '0', '0', '0', null, '0', '0', '0', '0', null, '血常规检查', '0', 923, '0401', '0', '0', null);

-- 周建国 (000100600, stay 1, discharged): a stopped long-term drug order.
insert into yz_act_order (act_order_no, order_name, patient_id, admiss_times, order_code, serial, order_time,
  enter_time, confirm_time, start_time, end_time, end_time_2, order_doctor, stop_doctor, enter_oper,
  confirm_opera, stop_opera, stop_confirm_opera, frequ_code, order_type, status_flag, supply_code,
  drug_specification, doseage, doseage_unit, charge_amount, drug_occ, print_order, pay_self, group_no,
  infant_flag, emergency_flag, ope_flag, self_buy, deleted_flag, alter_print_order, exec_unit, long_once_flag,
  fit_flag, mini_unit) values
  (911, '硝苯地平缓释片', '000100600', 1, 'Y0008', '01', '2024-04-02 10:00', '2024-04-02 10:02',
   '2024-04-02 10:10', '2024-04-02 10:00', '2024-04-20 08:00', '2024-04-20 08:00', '00001', '00001', '00001',
   '00005', '00001', '00005', 'QD', 'c', '5', '001', '20mg*30片', 20, 'mg', 1, 20, '1', '0', '1011', '0', '0',
   '0', '0', '0', 911, '0111', '1', '0', '片');

-- ---- Display fields, cursor follow and the small pickers -----------------------------------
-- Orders of 赵丽 (000100400, stay 1): 941 a blood count ordered twice (entered), 942 an
-- electrocardiogram at the bedside being executed (state 4), 943 an infusion being entered with
-- its child 944, 945 a patent drug of the ward stock by mouth (entered), 946 a stopped drug,
-- 947 a nursing order confirmed and its stop confirmed, 948 a confirmed diet, 949 a bulk
-- infusion for discharge (route of class 4, entered).
insert into yz_act_order (act_order_no, order_name, patient_id, admiss_times, order_code, serial, order_time,
  enter_time, confirm_time, start_time, end_time, end_time_2, order_doctor, stop_doctor, enter_oper,
  confirm_opera, stop_opera, stop_confirm_opera, frequ_code, order_type, status_flag, supply_code,
  drug_specification, doseage, doseage_unit, charge_amount, drug_occ, parent_no, print_order, exclusive_type,
  pay_self, group_no, infant_flag, emergency_flag, ope_flag, self_buy, instruction, discription, deleted_flag,
  alter_print_order, exec_unit, long_once_flag, fit_flag, mini_unit) values
  (941, '血常规', '000100400', 1, 'Z0004', '**', '2024-05-10 08:00', '2024-05-10 08:01', null, '2024-05-10 08:00',
   null, null, '00002', null, '00002', null, null, null, 'ONCE', '3', '1', null, null, null, null, 2, null, null,
   '0', '0', '0', null, '0', '0', '0', '0', null, '血常规检查', '0', 941, '0401', '0', '0', null),
  (942, '心电图', '000100400', 1, 'Z0005', '**', '2024-05-09 08:00', '2024-05-09 08:01', '2024-05-09 08:10',
   '2024-05-09 08:00', null, null, '00002', null, '00002', '00005', null, null, 'ONCE', '3', '4', null, null, null,
   null, 1, null, null, '0', '0', '0', null, '0', '0', '0', '0', '床旁', '十二导联心电图', '0', 942, '0402', '0',
   '0', null),
  (943, '头孢曲松钠注射液', '000100400', 1, 'Y0002', '01', '2024-05-10 08:10', '2024-05-10 08:11', null,
   '2024-05-10 08:10', null, null, '00002', null, '00002', null, null, null, 'BID', 'c', '1', '002', '1g', 1, 'g', 2,
   1, null, '0', '0', '0', '1011', '0', '0', '0', '0', null, null, '0', 943, '0111', '1', '0', '支'),
  (944, '氯化钠注射液', '000100400', 1, 'Y0005', '01', '2024-05-10 08:10', '2024-05-10 08:11', null,
   '2024-05-10 08:10', null, null, '00002', null, '00002', null, null, null, 'BID', 'c', '1', '002', '0.9%:250ml',
   250, 'ml', 2, 250, 943, '0', '0', '0', '1016', '0', '0', '0', '0', null, null, '0', 944, '0111', '1', '0', '瓶'),
  (945, '复方丹参片', '000100400', 1, 'Y0006', '01', '2024-05-10 08:20', '2024-05-10 08:21', null,
   '2024-05-10 08:20', null, null, '00002', null, '00002', null, null, null, 'TID', 'd', '1', '005', '0.32g*60片', 3,
   '片', 1, 3, null, '0', '0', '0', '1014', '0', '0', '0', '3', null, null, '0', 945, '0111', '1', '0', '片'),
  (946, '硝苯地平缓释片', '000100400', 1, 'Y0008', '01', '2024-05-05 08:00', '2024-05-05 08:01', '2024-05-05 08:10',
   '2024-05-05 08:00', '2024-05-09 08:00', '2024-05-09 08:00', '00002', '00002', '00002', '00005', '00002', '00005',
   'QD', 'c', '5', '001', '20mg*30片', 20, 'mg', 1, 20, null, '1', '0', '0', '1015', '0', '0', '0', '0', null, null,
   '0', 946, '0111', '1', '0', '片'),
  (947, '二级护理', '000100400', 1, 'Z0002', '**', '2024-05-05 08:00', '2024-05-05 08:01', '2024-05-05 08:10',
   '2024-05-05 08:00', '2024-05-11 08:00', '2024-05-11 08:00', '00002', '00002', '00002', '00005', '00002', '00005',
   'ALWAYS', '2', '2', null, null, null, null, 1, null, null, '0', '0', '0', null, '0', '0', '0', '0', null,
   '二级护理', '0', 947, '0111', '1', '0', null),
  (948, '低盐低脂饮食', '000100400', 1, 'Z0003', '**', '2024-05-05 08:00', '2024-05-05 08:01', '2024-05-05 08:10',
   '2024-05-05 08:00', null, null, '00002', null, '00002', '00005', null, null, 'ALWAYS', '2', '2', null, null, null,
   null, 1, null, null, '0', '0', '0', null, '0', '0', '0', '0', null, '低盐低脂饮食', '0', 948, '0111', '1', '0',
   null),
  (949, '葡萄糖注射液', '000100400', 1, 'Y0009', '00', '2024-05-10 08:30', '2024-05-10 08:31', null,
   '2024-05-10 08:30', null, null, '00002', null, '00002', null, null, null, 'ONCE', 'c', '1', '091', '5%:500ml', 500,
   'ml', 1, 1, null, '0', '0', '0', '1017', '0', '0', '0', '0', null, null, '0', 949, '0111', '0', '0', '瓶');
