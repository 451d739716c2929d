/* Loads a desktop entry as GLib-based launchers do and prints the arguments GLib would run for
 * it, one per line, with FILE for the entry's file field code:
 *
 *   DesktopEntryCheck ENTRY FILE
 *
 * GLib loads the entry (g_desktop_app_info_new_from_filename, which also looks the program up),
 * then, as its launch does, the Exec value's field codes are expanded ("%%" to "%", %f and the
 * other file and address codes to FILE quoted for the shell, the rest dropped) and the line is
 * split with GLib's shell parser. Exits 1 when GLib refuses the entry or cannot split the line. */

#include <gio/gdesktopappinfo.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s ENTRY FILE\n", argv[0]);
        return 2;
    }
    GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(argv[1]);
    if (!entry) {
        fprintf(stderr, "%s: GLib cannot load this entry\n", argv[1]);
        return 1;
    }
    const char* exec = g_app_info_get_commandline(G_APP_INFO(entry));
    GString* line = g_string_new(NULL);
    char* quotedFile = g_shell_quote(argv[2]);
    for (const char* at = exec; *at; ++at) {
        if (at[0] != '%' || at[1] == '\0') {
            g_string_append_c(line, *at);
            continue;
        }
        ++at;
        if (*at == '%') {
            g_string_append_c(line, '%');
        } else if (strchr("fFuU", *at)) {
            g_string_append(line, quotedFile);
        }
    }
    int count = 0;
    char** arguments = NULL;
    GError* error = NULL;
    const gboolean split = g_shell_parse_argv(line->str, &count, &arguments, &error);
    if (!split) fprintf(stderr, "%s: cannot split '%s': %s\n", argv[1], line->str, error->message);
    for (int index = 0; split && index < count; ++index) printf("%s\n", arguments[index]);
    g_strfreev(arguments);
    g_clear_error(&error);
    g_free(quotedFile);
    g_string_free(line, TRUE);
    g_object_unref(entry);
    return split ? 0 : 1;
}
