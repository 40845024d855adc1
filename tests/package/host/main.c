/* Calls the installed adapter as a host linked against it: the identity text
 * comes back and is freed, and the header found through the package states
 * the package's version. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tessel2.h>

int main(void)
{
    static const char prefix[] = "VerdantaTessel " TESSEL2_VERSION_STRING " (";
    tessel2_string identity = 0;
    uint32_t size = 0;
    char* text;
    int ok;

    if (strcmp(TESSEL2_VERSION_STRING, TESSEL_PACKAGE_VERSION) != 0) {
        fprintf(stderr, "header version %s, package version %s\n", TESSEL2_VERSION_STRING, TESSEL_PACKAGE_VERSION);
        return 1;
    }
    if (tessel2_getIdentity(&identity) != TESSEL2_OK || identity == 0) {
        fprintf(stderr, "tessel2_getIdentity failed\n");
        return 1;
    }
    if (tessel2_stringCopy(identity, NULL, &size) != TESSEL2_BUFFER_TOO_SMALL || size == 0) {
        fprintf(stderr, "tessel2_stringCopy did not give the length\n");
        return 1;
    }
    text = calloc(size + 1, 1);
    if (text == NULL || tessel2_stringCopy(identity, text, &size) != TESSEL2_OK) {
        fprintf(stderr, "tessel2_stringCopy failed\n");
        return 1;
    }
    ok = strncmp(text, prefix, sizeof prefix - 1) == 0 && text[size - 1] == ')';
    printf("%s, interface %s\n", text, TESSEL2_VERSION_STRING);
    free(text);
    if (tessel2_stringFree(identity) != TESSEL2_OK) {
        fprintf(stderr, "tessel2_stringFree failed\n");
        return 1;
    }
    return ok ? 0 : 1;
}
