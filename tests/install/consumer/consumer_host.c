/* A host program built against the installed host layer: its interface is
 * of major version 1, as the header it was compiled with. */
#include <stdio.h>

#include "spektrel_host.h"

int main(void) {
    int32_t version = spektrel_host_version();
    if (version / 100 != 1) {
        fprintf(stderr, "host layer interface %d\n", (int)version);
        return 1;
    }
    printf("installed spektrel_host: interface %d.%d\n", (int)(version / 100), (int)(version % 100));
    return 0;
}
