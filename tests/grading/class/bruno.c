/* The hash table dialogue in C: keys kept with their lengths, so that every
   byte of a word counts. */
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Returns the next word in memory the caller must free, or NULL at end of input, when *length is
   left unset. The word has no terminating zero, so it must be used with its length. */
static char *readWord(size_t *length) {
    int c;
    do c = getchar(); while (c != EOF && isspace(c));
    if (c == EOF) return NULL;
    size_t size = 0, room = 16;
    char *word = malloc(room);
    while (c != EOF && !isspace(c)) {
        if (size == room) word = realloc(word, room *= 2);
        word[size++] = (char)c;
        c = getchar();
    }
    if (c != EOF) ungetc(c, stdin);
    *length = size;
    return word;
}

static int myHash(const char *key, size_t length, int M) {
    uint32_t sum = 0;
    /* The shift repeats every four bytes, so a fifth byte is added at the lowest position again.
       Going through int32_t extends the sign before the value becomes unsigned. */
    for (size_t i = 0; i < length; ++i) sum += (uint32_t)(int32_t)(signed char)key[i] << (8 * (i % 4));
    return (int)(sum % (uint32_t)M);
}

int main(void) {
    int M = 0;
    printf("Hash Table - Linear Probing (Practice - solved)\n");
    printf("Enter an INTEGER SIZE for your hash table (M): ");
    fflush(stdout);
    if (scanf("%d", &M) != 1 || M < 1) return 1;
    printf("Your hash function will create values from zero to %d\n", M - 1);
    fflush(stdout);
    /* Zeroed memory marks the buckets as free: the collision test reads counts, and the listing
       skips null keys. */
    char **keys = calloc((size_t)M, sizeof *keys);
    size_t *lengths = calloc((size_t)M, sizeof *lengths);
    int *counts = calloc((size_t)M, sizeof *counts);
    float used = 0;
    for (;;) {
        printf("\nEnter a key word to insert: ");
        fflush(stdout);
        size_t length;
        char *word = readWord(&length);
        if (word == NULL) return 0;
        int bucket = myHash(word, length, M), target = bucket;
        printf("Your key word hashed to %d\n", bucket);
        fflush(stdout);
        if (counts[bucket]) {
            printf("COLLISION - ");
            /* fwrite with a length, since %s would stop at a zero byte inside a word. */
            fwrite(word, 1, length, stdout);
            printf(" collides with ");
            fwrite(keys[bucket], 1, lengths[bucket], stdout);
            printf("\n");
            int collisions = 1;
            for (;;) {
                printf("probing after collision %d with slobe = 5...\n", collisions);
                /* The offset is added to the home bucket, not to the last target: from bucket 3
                   with M = 7 the probes go to 1, then 6. */
                target = (bucket + collisions * 5 % M) % M;
                if (++collisions == 10000) {
                    target = -1;
                    break;
                }
                if (!counts[target]) break;
            }
            fflush(stdout);
        }
        if (target < 0) {
            printf("Abort infinite loop in hash table\n");
            fflush(stdout);
            /* A word that was not placed is freed here; a stored one stays, because keys points to
               it. */
            free(word);
            continue;
        }
        keys[target] = word;
        lengths[target] = length;
        counts[target] = 1;
        used += 1;
        for (int i = 0; i < M; ++i) {
            if (keys[i]) fwrite(keys[i], 1, lengths[i], stdout);
            printf(", ");
        }
        /* %g prints six significant digits, as a C++ stream does by default. */
        printf("\nTable load factor = %g\n", (double)(used / (float)M));
        fflush(stdout);
    }
}
