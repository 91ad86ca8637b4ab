// The bare side of the benchmark pairs: a prepared SQLite statement stepped to its end, each
// column read as text, as any reader of the rows would.
#pragma once
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace yz::bench {

// Steps `st` to its end reading every column; answers the number of rows.
inline int ReadAllRows(sqlite3_stmt* st) {
  int rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    ++rows;
  }
  return rows;
}

}  // namespace yz::bench
