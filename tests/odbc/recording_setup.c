/* A driver setup library for tests: ConfigDSN appends what it received (and
   the installer's configuration mode at that moment) to the file named by
   QDB_RECORDING_SETUP_LOG and answers TRUE only when QDB_RECORDING_SETUP_ANSWER
   is "1". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

__attribute__((visibility("default"))) int ConfigDSN(void *window, unsigned short request, const char *driver,
                                                     const char *attributes)
{
    (void)window;
    const char *log = getenv("QDB_RECORDING_SETUP_LOG");
    FILE *file = log ? fopen(log, "a") : NULL;
    if (file) {
        /* The installer that called us is loaded already. */
        void *installer = dlopen("libodbcinst.so.2", RTLD_LAZY | RTLD_NOLOAD);
        int (*getConfigMode)(unsigned short *) =
            installer ? (int (*)(unsigned short *))dlsym(installer, "SQLGetConfigMode") : NULL;
        unsigned short mode = 99;
        if (getConfigMode)
            getConfigMode(&mode);
        if (installer)
            dlclose(installer);
        fprintf(file, "request=%u mode=%u\ndriver=%s\n", request, mode, driver ? driver : "");
        for (const char *attribute = attributes; attribute && *attribute; attribute += strlen(attribute) + 1)
            fprintf(file, "attribute=%s\n", attribute);
        fprintf(file, "end\n");
        fclose(file);
    }
    const char *answer = getenv("QDB_RECORDING_SETUP_ANSWER");
    return answer && strcmp(answer, "1") == 0;
}
