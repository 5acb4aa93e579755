/* The least a gate can do: read the record, ask, take one cent, replace the file atomically.
   The yardstick the real gate is measured against. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void say(const char* text) {
    (void)!write(1, text, strlen(text));
}

int main(void) {
    unsigned char record[733];
    int fd = open("UserRec.Bin", O_RDONLY);
    if (fd < 0 || read(fd, record, sizeof record) != (ssize_t)sizeof record) return 3;
    close(fd);
    say("Tollvane v1.10\n\r\n\r");
    /* The balance is in cents, least significant byte first: 0x40 0x42 0x0F 0x00 gives 1000000,
       shown as $10000.00. */
    long balance = record[662] | record[663] << 8 | record[664] << 16 | (long)record[665] << 24;
    char line[128];
    snprintf(line, sizeof line, "Your BBS account balance is at $%.2f.\n\r", balance / 100.0);
    say(line);
    say("The cost to enter this door is $0.01.\n\r\n\r");
    say("Are you willing to pay the cost to enter this door? (Y/N) [N]: ");
    char answer = 0, c;
    /* The last character before the line end wins, so "NY" counts as Y; an empty line or the end
       of input leaves 0, which declines. */
    while (read(0, &c, 1) == 1 && c != '\r' && c != '\n')
        answer = c;
    say("\r\n\r");
    if (answer != 'Y' && answer != 'y') return 2;
    balance -= 1;
    for (int k = 0; k < 4; ++k)
        record[662 + k] = (unsigned char)(balance >> (8 * k));
    /* Made in the record's own directory, because rename replaces a file atomically only within
       one filesystem. */
    char temp[] = "UserRec.Bin.XXXXXX";
    fd = mkstemp(temp);
    if (fd < 0) return 3;
    struct stat info;
    /* mkstemp creates the file with mode 0600, so the old record's permissions are carried over. */
    if (stat("UserRec.Bin", &info) == 0) fchmod(fd, info.st_mode & 07777);
    /* The bytes must reach the disk before the rename, or a crash could leave the name on an
       incomplete file. */
    if (write(fd, record, sizeof record) != (ssize_t)sizeof record || fsync(fd) != 0) return 3;
    close(fd);
    if (rename(temp, "UserRec.Bin") != 0) return 3;
    fd = open(".", O_RDONLY | O_DIRECTORY); /* make the rename itself durable */
    if (fd < 0 || fsync(fd) != 0) return 3;
    close(fd);
    return 0;
}
