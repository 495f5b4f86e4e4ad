// Planted for cppcheck: an index past the end of an array.
int main()
{
  const int values[2] = {1, 2};
  return values[2];
}
