/* A host linked against an installed adapter (pkg-config --cflags --libs
 * verdanta_tessel): opens the connection named on the command line, prints
 * each node with its tag count, and reads the current values of the first
 * node's tags. Exits 0 only when the connection has nodes and at least one
 * current value is a number.
 *
 *   connection_host NAME */
#include <stdio.h>
#include <stdlib.h>

#include <tessel2.h>

/* The text of a string handle, which it frees; NULL on failure. */
static char *take_text(tessel2_string string) {
  uint32_t size = 0;
  char *text = NULL;
  if (tessel2_stringCopy(string, NULL, &size) == TESSEL2_BUFFER_TOO_SMALL) {
    text = calloc(size + 1, 1);
  } else if (size == 0) {
    text = calloc(1, 1);
  }
  if (text != NULL && size > 0 &&
      tessel2_stringCopy(string, text, &size) != TESSEL2_OK) {
    free(text);
    text = NULL;
  }
  tessel2_stringFree(string);
  return text;
}

static int print_current_values(tessel2_connection connection,
                                tessel2_node node, uint32_t tag_count) {
  tessel2_tag *tags = calloc(tag_count, sizeof *tags);
  tessel2_vector values = 0;
  int numbers = 0;
  uint32_t i;
  if (tags == NULL) {
    return 0;
  }
  for (i = 0; i < tag_count; ++i) {
    if (tessel2_nodeGetTag(node, i, &tags[i]) != TESSEL2_OK) {
      fprintf(stderr, "tessel2_nodeGetTag(%u) failed\n", (unsigned)i);
      free(tags);
      return 0;
    }
  }
  if (tessel2_connectionReadCurrentData(connection, tags, tag_count, &values) !=
      TESSEL2_OK) {
    fprintf(stderr, "tessel2_connectionReadCurrentData failed\n");
    free(tags);
    return 0;
  }
  for (i = 0; i < tag_count; ++i) {
    tessel2_string name_handle = 0;
    char *name = NULL;
    float value = 0.0f;
    if (tessel2_tagGetName(tags[i], &name_handle) == TESSEL2_OK) {
      name = take_text(name_handle);
    }
    if (tessel2_vectorGetFloat(values, i, &value) == TESSEL2_OK) {
      printf("  %s = %g\n", name != NULL ? name : "?", (double)value);
      ++numbers;
    } else {
      printf("  %s: no number\n", name != NULL ? name : "?");
    }
    free(name);
  }
  tessel2_vectorFree(values);
  free(tags);
  return numbers;
}

int main(int argc, char **argv) {
  tessel2_connection connection = 0;
  uint32_t node_count = 0;
  uint32_t i;
  int numbers = 0;
  if (argc != 2) {
    fprintf(stderr, "usage: connection_host NAME\n");
    return 2;
  }
  if (tessel2_connectionOpen(argv[1], &connection) != TESSEL2_OK) {
    fprintf(stderr, "tessel2_connectionOpen(%s) failed\n", argv[1]);
    return 1;
  }
  if (tessel2_connectionGetNumNodes(connection, &node_count) != TESSEL2_OK ||
      node_count == 0) {
    fprintf(stderr, "the connection has no nodes\n");
    tessel2_connectionClose(connection);
    return 1;
  }
  for (i = 0; i < node_count; ++i) {
    tessel2_node node = 0;
    tessel2_string name_handle = 0;
    uint32_t tag_count = 0;
    char *name = NULL;
    if (tessel2_connectionGetNode(connection, i, &node) != TESSEL2_OK ||
        tessel2_nodeGetName(node, &name_handle) != TESSEL2_OK ||
        tessel2_nodeGetNumTags(node, &tag_count) != TESSEL2_OK) {
      fprintf(stderr, "node %u cannot be browsed\n", (unsigned)i);
      tessel2_connectionClose(connection);
      return 1;
    }
    name = take_text(name_handle);
    printf("%s: %u tags\n", name != NULL ? name : "?", (unsigned)tag_count);
    free(name);
    if (i == 0 && tag_count > 0) {
      numbers = print_current_values(connection, node, tag_count);
    }
  }
  tessel2_connectionClose(connection);
  if (numbers == 0) {
    fprintf(stderr, "no current value of the first node is a number\n");
    return 1;
  }
  return 0;
}
