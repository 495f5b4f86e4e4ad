// Planted for memcheck: an allocation that nothing points to any more.
int main()
{
  int *volatile kept = new int[4]();
  const int value = kept[0];
  kept = nullptr;
  return value;
}
