/*
 * Pairs array new with array delete; negative sizes count as zero.
 */
#include "foundation/SimpleAllocate.h"

char* SimpleAllocate(int size)
{
    return new char[size > 0 ? size : 0];
}

void SimpleDeallocate(char* block)
{
    delete[] block;
}
