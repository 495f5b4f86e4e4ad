// Planted for memcheck: an allocation that nothing points to any more.
int main()
{
  int *volatile kept = new int[4]();
  kept = nullptr;
  return 0;
}
