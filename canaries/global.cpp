// Planted for clang-tidy: a global that any code may change.
namespace {
int calls = 0;
}

int main()
{
  return ++calls;
}
