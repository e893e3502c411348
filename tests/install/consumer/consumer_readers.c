/* A host program built against the installed reader library: a CSV file in
 * memory, one sample read onto the 36 bands. */
#include <stdio.h>
#include <string.h>

#include "spektrel_readers.h"

/* The header names 36 wavelength columns, 380 to 730 nm in steps of 10, and the single row holds
   36 values to match. */
static const char csv[] =
    "SAMPLE_ID,SAMPLE_NAME,nm380,nm390,nm400,nm410,nm420,nm430,nm440,nm450,nm460,nm470,nm480,nm490,"
    "nm500,nm510,nm520,nm530,nm540,nm550,nm560,nm570,nm580,nm590,nm600,nm610,nm620,nm630,nm640,nm650,"
    "nm660,nm670,nm680,nm690,nm700,nm710,nm720,nm730\n"
    "A1,grey,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,"
    "0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5\n";

int main(void) {
    float values[36];
    spektrel_readers_file* file = spektrel_readers_open_memory(csv, strlen(csv), NULL);
    long samples;
    int ok;

    if (file == NULL) return 1;
    samples = spektrel_readers_next(file, 8);
    /* The order matters: `values` is uninitialised until the grid read reports (730 - 380) / 10 +
       1 = 36 values. Element 20 is then 580 nm, and 0.5 is exact in binary, so `==` holds. */
    ok = spektrel_readers_error(file) == NULL && samples == 1 &&
         spektrel_readers_chunk_on_grid(file, 380.0, 730.0, 10.0, 1, values, 36) == 36 && values[20] == 0.5f &&
         strcmp(spektrel_readers_sample_id(file, 0), "A1") == 0;
    if (!ok) {
        /* A failed comparison can leave the error NULL, which `%s` must not receive. */
        fprintf(stderr, "reading failed: %s\n", spektrel_readers_error(file) ? spektrel_readers_error(file) : "");
        spektrel_readers_close(file);
        return 1;
    }
    printf("installed spektrel_readers: sample %s, %zu wavelengths\n", spektrel_readers_sample_id(file, 0),
           spektrel_readers_wavelength_count(file));
    spektrel_readers_close(file);
    return 0;
}
