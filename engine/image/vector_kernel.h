// Marks a hot pixel loop to be compiled twice, for AVX2 and for any
// x86-64 processor; the loader picks the version the processor runs.
// Only loops of integer arithmetic carry it, so both versions give the
// same bits.
#pragma once

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define VECTOR_KERNEL __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VECTOR_KERNEL
#define VECTOR_KERNEL
#endif
