/*
 * reference: what one might write in C instead of listpi or fixedpi, for the
 * benchmark to compare them with. Writes fixedpi's record with stdio, flushes
 * it, reads one number and consumes the rest of its line.
 */

#include <stdio.h>

int
main(void)
{
	double pi = 3.141592653589793;
	int c;

	printf("Valor de PI: %38.36f\n", pi);
	if (fflush(stdout) != 0) {
		perror("write");
		return 1;
	}
	if (scanf("%lf", &pi) != 1) {
		fputs("no number read\n", stderr);
		return 1;
	}
	while ((c = getchar()) != EOF && c != '\n')
		continue;
	return 0;
}
