// Planted for AddressSanitizer: a read past the end of an allocation.
int main(int argc, char **)
{
  int *values = new int[2]();
  const int value = values[argc + 1];
  delete[] values;
  return value;
}
