-- Order sheet bookkeeping: which order was printed on which line of which page of a stay's
-- long-term ("1") or temporary ("0") sheet, and whether its stop is on the sheet yet.
-- A rearranged long-term sheet prints running orders again on new lines, so the key is the
-- line, not the order.
create table if not exists yz_order_print (
  patient_id varchar(12) not null, admiss_times smallint not null, always_flag char(1) not null,
  page_no integer not null, row_no integer not null, act_order_no integer not null, stop_printed char(1),
  primary key (patient_id, admiss_times, always_flag, page_no, row_no));
create index if not exists yz_order_print_order on yz_order_print (act_order_no);
