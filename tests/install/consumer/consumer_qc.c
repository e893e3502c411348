/* A host program built against the installed quality-control library, with
 * both of its headers: its interface is of major version 1. */
#include <stdio.h>

#include "spektrel_qc.h"
#include "spektrel_qc_standards.h"

int main(void) {
    int32_t version = spektrel_qc_version();
    if (version / 100 != 1) {
        fprintf(stderr, "quality-control interface %d\n", (int)version);
        return 1;
    }
    printf("installed spektrel_qc: interface %d.%d\n", (int)(version / 100), (int)(version % 100));
    return 0;
}
