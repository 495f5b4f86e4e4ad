// Planted for UndefinedBehaviorSanitizer: a signed addition that overflows.
#include <climits>

int main(int argc, char **)
{
  volatile int big = INT_MAX;
  return big + argc == 0 ? 1 : 0;
}
