// Linked into every harness: freed memory stays with the process between inputs. By default
// the allocator hands the top of the heap back to the system when an input's files are freed,
// and gives every block of 128 KiB or more its own mapping, so the next input takes the same
// memory again as fresh pages: on a virtual machine those page faults cost more than most
// inputs' whole work.
#include <malloc.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest value the allocator takes
    return 0;
}
