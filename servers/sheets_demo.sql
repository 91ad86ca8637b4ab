-- Order sheets of the first demo patient (000100100, stay 1; 25 rows a page): long-term page 1
-- is full (900001-900025), page 2 is started with three lines (900026-900028). 900007 and
-- 900021 were cancelled after they were printed; the stop of 900016 is not on the sheet yet
-- (the stops of 900003 and 900010 are). Nothing of the temporary sheet is printed.
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 1, 900001, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 2, 900002, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 3, 900003, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 4, 900004, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 5, 900005, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 6, 900006, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 7, 900007, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 8, 900008, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 9, 900009, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 10, 900010, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 11, 900011, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 12, 900012, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 13, 900013, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 14, 900014, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 15, 900015, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 16, 900016, '0');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 17, 900017, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 18, 900018, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 19, 900019, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 20, 900020, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 21, 900021, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 22, 900022, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 23, 900023, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 24, 900024, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 1, 25, 900025, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 2, 1, 900026, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 2, 2, 900027, '1');
insert or ignore into yz_order_print values ('000100100', 1, '1', 2, 3, 900028, '1');
