// Marks a hot pixel loop to be compiled twice, for AVX2 and for any
// x86-64 processor; the loader picks the version the processor runs.
// Only loops of integer arithmetic (or exact floating point) carry it, so
// both versions give the same bits. Sanitizer builds compile one version:
// the loader calls the picking function before a sanitizer's runtime is
// ready, and an instrumented one would crash there.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VECTOR_KERNEL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VECTOR_KERNEL_SANITIZED 1
#endif

#if defined(__x86_64__) && defined(__has_attribute) && !defined(VECTOR_KERNEL_SANITIZED)
#if __has_attribute(target_clones)
#define VECTOR_KERNEL __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VECTOR_KERNEL
#define VECTOR_KERNEL
#endif
