/* The baseline of the start-up benchmark: a C program that sets its locale and exits. */
#include <locale.h>

int main(void) {
  setlocale(LC_ALL, "");
  return 0;
}
