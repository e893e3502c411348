/* A host written in C99 reads a measurement file through the shared library:
 * the header compiles as strict C, and a file's spectra come out on the grid. */
#include <stdio.h>
#include <string.h>

#include "spektrel_readers.h"

int main(int argc, char** argv) {
    spektrel_readers_options options;
    spektrel_readers_file* file;
    float values[4 * 36];
    long count, total = 0;
    if (argc != 2) {
        fprintf(stderr, "usage: c_host FILE\n");
        return 2;
    }
    memset(&options, 0, sizeof options);
    options.color_specification = "M1";
    file = spektrel_readers_open(argv[1], &options);
    if (file == NULL || spektrel_readers_error(file) != NULL) {
        fprintf(stderr, "%s\n", file != NULL ? spektrel_readers_error(file) : "out of memory");
        spektrel_readers_close(file);
        return 1;
    }
    while ((count = spektrel_readers_next(file, 4)) > 0) {
        if (spektrel_readers_chunk_on_grid(file, 380.0, 730.0, 10.0, 1, values, 4 * 36) != 36) break;
        printf("%s %.4f\n", spektrel_readers_sample_id(file, 0), values[0]);
        total += count;
    }
    if (count < 0 || total != 5) {
        fprintf(stderr, "%s\n", spektrel_readers_error(file) != NULL ? spektrel_readers_error(file) : "not 5 samples");
        spektrel_readers_close(file);
        return 1;
    }
    spektrel_readers_close(file);
    return 0;
}
