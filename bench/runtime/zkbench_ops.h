// The record operations of ZKBENCH.ZKT, in zkcomp's translation (its main calls zk_bench_main,
// which each program on it defines).
#pragma once

extern "C" {
int bench_open(char* bench, char* durable);
int bench_file(int durable);
int bench_insert(int durable, long key, const char* name, long amount, long due);
int bench_begin(void);
int bench_commit(void);
int bench_rewind(void);
int bench_next(void);
void bench_find(long key);
int zk_bench_main(int argc, char** argv);
}
