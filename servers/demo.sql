-- The demo ward, loaded once into a new database.

insert into a_hospital values ('0001', '示范人民医院');

insert into zy_adtward values ('0101', '内科', '0111', '内科一病区', 'NK', '0101');
insert into zy_adtward values ('0201', '外科', '0211', '外科一病区', 'WK', '0201');
insert into zy_adtward values ('0301', '手术室', '0311', '手术室', 'SSS', '0301');
-- Executing departments of examinations (no beds).
insert into zy_adtward values ('0401', '检验科', '0401', '检验科', 'JYK', '0401');
insert into zy_adtward values ('0402', '功能检查科', '0402', '心电图室', 'GNJCK', '0402');
insert into zy_adtward values ('0403', '放射科', '0403', '放射科', 'FSK', '0403');

-- Doctors: prescribing level (order_flag) 0 none, 1 ordinary drugs, 2 and 3 also poison and
-- narcotic drugs; antibiotic class in a_employee_add_info (00003 has no row: class 1).
insert into a_employee_mi values ('00001', '张主任', '0101', '0111', '主任医师', '3', 'ZZR', '001');
insert into a_employee_mi values ('00002', '李医生', '0101', '0111', '主治医师', '2', 'LYS', '002');
insert into a_employee_mi values ('00003', '王实习', '0101', '0111', '实习医生', '0', 'WSX', '003');
insert into a_employee_mi values ('00004', '赵医生', '0101', '0111', '住院医师', '1', 'ZYS', '004');
insert into a_employee_mi values ('00005', '陈护士', '0101', '0111', '护师', '0', 'CHS', '005');
insert into a_employee_add_info values ('00001', '3');
insert into a_employee_add_info values ('00002', '2');
insert into a_employee_add_info values ('00004', null);

insert into xt_user values ('00001', 'zhang', '1234', '00001');
insert into xt_user values ('00002', 'li', '1234', '00002');
insert into xt_user values ('00003', 'wang', '1234', '00003');
insert into xt_user values ('00004', 'zhao', '1234', '00004');
insert into xt_user values ('00005', 'chen', '1234', '00005');

insert into xt_user_func values ('zhang', '', 'ovhk_yzstop_all');
insert into xt_user_func values ('zhang', '', 'ovhk_input_negative');
insert into xt_user_func values ('li', '', 'ovhk_yzstop_all');

insert into zy_bed values ('0101', '0111', '01', '101', '1');
insert into zy_bed values ('0101', '0111', '02', '101', '1');
insert into zy_bed values ('0101', '0111', '03', '102', '5');
insert into zy_bed values ('0101', '0111', '04', '102', '1');
insert into zy_bed values ('0101', '0111', '05', '103', '6');

-- Patients. An adult's id ends in "00"; a newborn shares the mother's id up to the last two
-- digits and her bed. Bed status 5: being transferred; 6: being admitted.
--   000100100 刘德明, bed 01: the first adult (orders 901-907, deposits 1500, charges 1234.5)
--   000100200 王淑芬, bed 02: the second adult, charges locked, public expense (orders 921-923)
--   000100300 孙秀英, bed 03, stay 2: in transfer
--   000100400 赵丽 and 000100401 赵丽之子, bed 04: a mother and her newborn
--   000100500 钱志强, bed 05: in admission
--   000100600 周建国: discharged (order 911)
insert into zy_actpatient values ('000100100', 1, 'Z0001', '刘德明', '1', '男', '56岁', '1968-03-12',
  '2024-05-01 10:20:00', '0101', '0111', '01', '1', '01', '自费', '01', '普通', 'I10', '高血压病', 265.5, 1234.5, -500,
  '0');
insert into zy_actpatient values ('000100200', 1, 'Z0006', '王淑芬', '2', '女', '64岁', '1960-02-14',
  '2024-05-04 14:00:00', '0101', '0111', '02', '1', '91', '公费', '01', '普通', 'I63', '脑梗死', 2590, 410, -500, '1');
insert into zy_actpatient values ('000100300', 2, 'Z0002', '孙秀英', '2', '女', '71岁', '1953-07-02',
  '2024-05-03 15:00:00', '0101', '0111', '03', '5', '02', '医保', '01', '普通', 'J18', '肺炎', 300, 700, -500, '0');
insert into zy_actpatient values ('000100400', 1, 'Z0004', '赵丽', '2', '女', '29岁', '1995-03-08',
  '2024-05-04 22:00:00', '0101', '0111', '04', '1', '02', '医保', '01', '普通', 'O80', '单胎顺产', 1600, 400, -500,
  '0');
insert into zy_actpatient values ('000100401', 1, 'Z0005', '赵丽之子', '1', '男', '1天', '2024-05-05',
  '2024-05-05 06:10:00', '0101', '0111', '04', '1', '02', '医保', '01', '普通', 'Z38', '新生儿', 0, 0, -500, '0');
insert into zy_actpatient values ('000100500', 1, 'Z0007', '钱志强', '1', '男', '45岁', '1979-09-30',
  '2024-05-06 08:00:00', '0101', '0111', '05', '6', '01', '自费', '01', '普通', 'K35', '急性阑尾炎', 0, 0, -500, '0');
insert into zy_inactpatient values ('000100600', 1, 'Z0003', '周建国', '1', '男', '63岁', '1961-01-20',
  '2024-04-02 09:00:00', '2024-04-20 10:00:00', '0101', '0111', '02', '1', '01', '自费', '01', '普通',
  'E11', '2型糖尿病', 0, 1800, '0');

insert into zy_deposit values ('000100100', 1, 1, 1000, '2024-05-01 10:30:00');
insert into zy_deposit values ('000100100', 1, 2, 500, '2024-05-04 09:00:00');
insert into zy_deposit values ('000100200', 1, 1, 3000, '2024-05-04 14:20:00');
insert into zy_deposit values ('000100400', 1, 1, 2000, '2024-05-04 22:30:00');
insert into zy_detail_charge values ('000100100', 1, 1, '110100001', '床位费', 30, 5, 150, '2024-05-05 00:00:00', '0111');
insert into zy_detail_charge values ('000100100', 1, 2, '120100001', '静脉输液', 20.5, 1, 20.5, '2024-05-05 09:00:00', '0111');
insert into zy_detail_charge values ('000100100', 1, 3, 'Y0002', '头孢曲松钠注射液', 32.5, 8, 260, '2024-05-05 09:00:00', '0111');
insert into zy_detail_charge values ('000100100', 1, 4, 'Y0005', '氯化钠注射液', 3.5, 8, 28, '2024-05-05 09:00:00', '0111');
insert into zy_detail_charge values ('000100100', 1, 5, '110200001', '一级护理', 15, 5, 75, '2024-05-05 00:00:00', '0111');
insert into zy_detail_charge values ('000100100', 1, 6, '250100001', '血常规', 20, 1, 20, '2024-05-02 09:10:00', '0401');
insert into zy_detail_charge values ('000100100', 1, 7, '340200001', '胸部CT平扫', 380, 1, 380, '2024-05-03 10:00:00', '0403');
insert into zy_detail_charge values ('000100100', 1, 8, '320600001', '心脏彩色多普勒超声', 301, 1, 301, '2024-05-03 15:00:00', '0402');
insert into zy_detail_charge values ('000100200', 1, 1, '110100001', '床位费', 30, 2, 60, '2024-05-05 00:00:00', '0111');
insert into zy_detail_charge values ('000100200', 1, 2, '310700001', '心电图', 30, 1, 30, '2024-05-05 08:30:00', '0402');
insert into zy_detail_charge values ('000100200', 1, 3, '320600002', '头颅MRI平扫', 320, 1, 320, '2024-05-05 10:00:00', '0403');
insert into zy_detail_charge values ('000100400', 1, 1, '110100001', '床位费', 30, 2, 60, '2024-05-05 00:00:00', '0111');
insert into zy_detail_charge values ('000100400', 1, 2, '130100001', '顺产接生', 340, 1, 340, '2024-05-05 06:10:00', '0111');

insert into yp_group values ('1011', '住院西药房', 'yp_zy');
insert into yp_group values ('1012', '中成药房', 'yp_zc');
insert into yp_group values ('1013', '中草药房', 'yp_cy');
insert into yp_group values ('1014', '摆药室', 'yp_kf');
insert into yp_group values ('1015', '出院带药', 'yp_cydy');
insert into yp_group values ('1016', '大输液库', 'yp_dsy');
insert into yp_group values ('1017', '配置中心', 'yp_pjzx');

-- Drugs: order_type c western, d patent, f herbal; drug_flag 0 none, 1 psychotropic, 2 narcotic.
-- Dose units: Y0002 and Y0003 by weight, Y0005 by volume, Y0004 both (and fractional, so a
-- part of an ampoule can be ordered), Y0007 by the mini unit only; Y0001, Y0006 and Y0008 are
-- pack forms (pack_size above 1). The standard dose, route and frequency preset new orders.
insert into yp_dict (charge_code, serial, name, drug_spec, py_code, d_code, order_type, pack_unit, mini_unit, weight,
  weight_unit, volum, vol_unit, pack_size, retprice, drug_flag, expensive, yp_order_class, limit_amount,
  exclusive_type, lowdosage_flag, order_dosage, dosage_unit, supply_code, frequ_code, print_name) values
  ('Y0001', '01', '阿莫西林胶囊', '0.25g*24粒', 'AMXLJN', 'AMXL', 'c', '盒', '粒', 0.25, 'g', null, null, 24, 18.6,
   '0', '0', '1', 10, '0', '0', 0.5, 'g', '001', 'TID', '阿莫西林胶囊(阿莫仙)'),
  ('Y0002', '01', '头孢曲松钠注射液', '1g', 'TBQSN', 'TBQS', 'c', '支', '支', 1, 'g', null, null, 1, 32.5,
   '0', '1', '2', 20, '0', '0', 2, 'g', '002', 'QD', null),
  ('Y0003', '01', '美罗培南注射液', '0.5g', 'MLPN', 'MLPN', 'c', '支', '支', 0.5, 'g', null, null, 1, 156,
   '0', '1', '3', 10, '0', '0', 1, 'g', '002', 'Q8H', '注射用美罗培南（美平）'),
  ('Y0004', '01', '盐酸吗啡注射液', '10mg:1ml', 'YSMF', 'MF', 'c', '支', '支', 10, 'mg', 1, 'ml', 1, 8.2,
   '2', '0', '0', 2, '0', '1', null, null, '007', 'PRN', null),
  ('Y0005', '01', '氯化钠注射液', '0.9%:250ml', 'LHN', 'NS', 'c', '瓶', '瓶', null, null, 250, 'ml', 1, 3.5,
   '0', '0', '0', 50, '0', '0', 250, 'ml', '002', 'QD', null),
  ('Y0006', '01', '复方丹参片', '0.32g*60片', 'FFDSP', 'FFDS', 'd', '瓶', '片', 0.32, 'g', null, null, 60, 12,
   '0', '0', '0', 5, '0', '0', 3, '片', '005', 'TID', null),
  ('Y0007', '01', '黄芪', '10g', 'HQ', 'HQ', 'f', 'g', 'g', null, null, null, null, 1, 0.12,
   '0', '0', '0', 500, '0', '0', null, null, null, null, null),
  ('Y0008', '01', '硝苯地平缓释片', '20mg*30片', 'XBDPHSP', 'XBDP', 'c', '盒', '片', 20, 'mg', null, null, 30, 26.4,
   '0', '0', '0', 10, '0', '0', 20, 'mg', '001', 'QD', null),
  ('Y0008', '02', '硝苯地平缓释片', '10mg*30片', 'XBDPHSP', 'XBDP', 'c', '盒', '片', 10, 'mg', null, null, 30, 15.8,
   '0', '0', '0', 10, '0', '0', 10, 'mg', '001', 'BID', null);

insert into yp_unit values ('Y0001', '01', 'g', 0.25);
insert into yp_unit values ('Y0001', '01', '粒', 1);
insert into yp_unit values ('Y0002', '01', 'g', 1);
insert into yp_unit values ('Y0002', '01', '支', 1);
insert into yp_unit values ('Y0005', '01', 'ml', 250);
insert into yp_unit values ('Y0005', '01', '瓶', 1);
insert into yp_unit values ('Y0008', '01', 'mg', 20);
insert into yp_unit values ('Y0008', '01', '片', 1);

insert into yp_stock values ('1011', 'Y0001', '01', 120);
insert into yp_stock values ('1011', 'Y0002', '01', 80);
insert into yp_stock values ('1011', 'Y0003', '01', 0);
insert into yp_stock values ('1011', 'Y0004', '01', 10);
insert into yp_stock values ('1011', 'Y0008', '01', 40);
insert into yp_stock values ('1011', 'Y0008', '02', 25);
insert into yp_stock values ('1016', 'Y0005', '01', 300);
insert into yp_stock values ('1012', 'Y0006', '01', 30);
insert into yp_stock values ('1013', 'Y0007', '01', 5000);
insert into yp_stock values ('1014', 'Y0001', '01', 24);
insert into yp_stock values ('1014', 'Y0005', '01', 60);
insert into yp_stock values ('1015', 'Y0008', '01', 12);

insert into yz_order_item values ('Z0001', '一级护理', '2', 'YJHL', 'YJHL', '0', '15', '一级护理', '0111', null, '0');
insert into yz_order_item values ('Z0002', '二级护理', '2', 'EJHL', 'EJHL', '0', '10', '二级护理', '0111', null, '0');
insert into yz_order_item values ('Z0003', '低盐低脂饮食', '2', 'DYDZYS', 'DYDZ', '0', '', '低盐低脂饮食', '0111', null, '0');
insert into yz_order_item values ('Z0004', '血常规', '3', 'XCG', 'XCG', '0', '20', '血常规检查', '0401', null, '0');
insert into yz_order_item values ('Z0005', '心电图', '3', 'XDT', 'XDT', '0', '35', '十二导联心电图', '0402', null, '0');
insert into yz_order_item values ('Z0006', '停止所有长期医嘱', '5', 'TZSYCQYZ', 'TZCQ', '1', '', '停长期医嘱', '0111', null, '0');
insert into yz_order_item values ('Z0007', '转科', '5', 'ZK', 'ZK', '2', '', '转科', '0111', null, '0');
insert into yz_order_item values ('Z0008', '出院', '5', 'CY', 'CY', '3', '', '出院', '0111', null, '0');
insert into yz_order_item values ('S0001', '阑尾切除术', '9', 'LWQCS', 'LWQC', '0', '800', '阑尾切除术', '0311', null, '1');
insert into yz_order_item values ('S0002', '胆囊切除术', '9', 'DNQCS', 'DNQC', '0', '1500', '胆囊切除术', '0311', null, '1');

insert into yz_frequency values ('ONCE', '一次', 'YC', 'ONCE', 1, '0', 1);
insert into yz_frequency values ('ST', '立即', 'LJ', 'ST', 1, '0', 2);
insert into yz_frequency values ('ALWAYS', '持续', 'CX', 'ALWAYS', 1, '1', 3);
insert into yz_frequency values ('QD', '每日一次', 'MRYC', 'QD', 1, '1', 4);
insert into yz_frequency values ('BID', '每日两次', 'MRLC', 'BID', 2, '1', 5);
insert into yz_frequency values ('TID', '每日三次', 'MRSC', 'TID', 3, '1', 6);
insert into yz_frequency values ('QID', '每日四次', 'MRSIC', 'QID', 4, '1', 7);
insert into yz_frequency values ('Q8H', '每8小时一次', 'M8XS', 'Q8H', 3, '1', 8);
insert into yz_frequency values ('QN', '每晚一次', 'MWYC', 'QN', 1, '1', 9);
insert into yz_frequency values ('PRN', '必要时', 'BYS', 'PRN', 1, '0', 10);

-- Routes (supply_class 1 oral, 2 injection, 3 external, 5 drug collection): 001 is the route of
-- a new drug order, 004 of an order prepared by the admixture centre, 005 of a patent drug of
-- the ward stock, 021 of an order that collects an instructed drug from the pharmacy.
insert into yz_supply values ('001', '口服', 'KF', 'PO', '1', 1);
insert into yz_supply values ('002', '静脉滴注', 'JMDZ', 'IVGTT', '2', 2);
insert into yz_supply values ('003', '静脉注射', 'JMZS', 'IV', '2', 3);
insert into yz_supply values ('004', '静脉滴注(配置中心)', 'JMDZPZ', 'PIVAS', '2', 4);
insert into yz_supply values ('005', '口服(病区基数)', 'KFJS', 'POJS', '1', 5);
insert into yz_supply values ('006', '肌肉注射', 'JRZS', 'IM', '2', 6);
insert into yz_supply values ('007', '皮下注射', 'PXZS', 'H', '2', 7);
insert into yz_supply values ('008', '外用', 'WY', 'EXT', '3', 8);
insert into yz_supply values ('021', '领药', 'LY', 'LY', '5', 21);

insert into yz_comment_dict values ('01', '饭后服', 'FHF', '01');
insert into yz_comment_dict values ('02', '皮试', 'PS', '02');
insert into yz_comment_dict values ('03', '慢滴', 'MD', '03');

insert into yz_configure values (1, '1', 'Z0006', 'Z0007', '1', 25, 25, '0');
insert into yz_order_no values ('new', 1000);
insert into yz_order_no values ('new1', 5000);
-- Group templates: the next template code is P004, template rows are numbered from 101.
insert into yz_order_no values ('pattern', 3);
insert into yz_order_no values ('patternrow', 100);

-- The entry window's arrangement on the demo workstation: the patient banner shows.
insert into yz_user_form values (100, 'frmMainInput', '', 'pnl_patientinfo.Visible=True');

-- Choosing items: an add-information text for the ceftriaxone injection (shown when a
-- workstation switches add_information on), the same injection in the admixture centre's
-- store, and 王淑芬 is under a public-expense scheme (responce_type beginning with "9"): she is
-- asked whether a drug with indications is given for one of them.
insert into yz_addinform values ('Y0002', '01', '头孢类药物使用前须做皮试');
insert into yp_stock values ('1017', 'Y0002', '01', 50);
-- A group template offered as an order item (type "e"): choosing it inserts its rows.
insert into yz_pattern values ('P001', '抗感染组套', 'KGRZT', 'KGRZT', 1, '0', '0111', '0101', '0111');

-- ---- Display fields, cursor follow and the small pickers -----------------------------------
-- More instructions: two whose pinyin begins with QM, one whose custom code does. A glucose
-- infusion kept only in bulk (serial 00): it has no large package.
insert into yz_comment_dict values ('04', '全麻后禁食', 'QMHJS', '41');
insert into yz_comment_dict values ('05', '全麻清醒后进食', 'QMQXHJS', '42');
insert into yz_comment_dict values ('06', '术前禁食', 'SQJS', 'QM1');
insert into yp_dict (charge_code, serial, name, drug_spec, py_code, d_code, order_type, pack_unit, mini_unit, weight,
  weight_unit, volum, vol_unit, pack_size, retprice, drug_flag, expensive, yp_order_class, limit_amount,
  exclusive_type, lowdosage_flag, order_dosage, dosage_unit, supply_code, frequ_code, print_name) values
  ('Y0009', '00', '葡萄糖注射液', '5%:500ml', 'PTTZSY', 'PTT', 'c', '瓶', '瓶', null, null, 500, 'ml', 1, 4.2,
   '0', '0', '0', 20, '0', '0', 500, 'ml', '002', 'QD', null);
