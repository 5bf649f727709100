/* A C11 host program: links the installed library through the C headers and
   prints values whose bytes and hashes are fixed. */
#include <stdio.h>

#include <tessera/vlong.h>

static int show_vlong(void) {
  char buf[32];
  char *out = buf;
  int room = (int)sizeof buf;
  const long values[] = {127, 128, -113, 65536};
  for (size_t k = 0; k < sizeof values / sizeof values[0]; ++k) {
    if (write_vlong(&out, &room, values[k]) != 0) return 1;
  }
  printf("vlong bytes:");
  for (const char *p = buf; p != out; ++p) printf(" %02X", (unsigned char)*p);
  printf("\n");

  char *in = buf;
  int avail = (int)(out - buf);
  long v;
  printf("vlong values:");
  while (read_vlong(&in, &avail, &v) == 0) printf(" %ld", v);
  printf("\n");
  return avail == 0 ? 0 : 1;
}

int main(void) { return show_vlong(); }
