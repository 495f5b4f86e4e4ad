// Planted for AddressSanitizer: a read past the end of an allocation, which
// UndefinedBehaviorSanitizer does not see through the volatile pointer.
int main(int argc, char **)
{
  int *volatile values = new int[2]();
  const int value = values[argc + 1];
  delete[] values;
  return value;
}
