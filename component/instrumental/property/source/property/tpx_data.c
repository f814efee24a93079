/* Property tree: library hooks, nodes, chains, paths and structure. */
#include <string.h>

#include "tpx_internal.h"

nv_alloc_func_ptr_t allocator = NULL;
nv_free_func_ptr_t liberator = NULL;
static TPX_Lock_Proc locker = NULL;
static TPX_Lock_Proc unlocker = NULL;
static void *lock_context = NULL;

void *tpx_alloc(size_t size) {
  if (!allocator || !size) return NULL;
  return allocator(size);
}

void *tpx_zalloc(size_t size) {
  void *p = tpx_alloc(size);
  if (p) memset(p, 0, size);
  return p;
}

void tpx_free(void *block) {
  if (block && liberator) liberator(block);
}

/* ---- library ---- */

TPX_bool DATA_Init_Library(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t free_proc) {
  if (!alloc || !free_proc) return 0;
  if ((allocator && allocator != alloc) || (liberator && liberator != free_proc)) return 0;
  allocator = alloc;
  liberator = free_proc;
  return 1;
}

TPX_bool DATA_Init_LibraryEx(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t free_proc,
                             TPX_Lock_Proc lock, TPX_Lock_Proc unlock, void *context) {
  if (!lock || !unlock) return DATA_Init_Library(alloc, free_proc);
  lock(context);
  TPX_bool r = DATA_Init_Library(alloc, free_proc);
  locker = lock;
  unlocker = unlock;
  lock_context = context;
  unlock(context);
  return r;
}

TPX_bool DATA_Deinit_Library(void) {
  TPX_Lock_Proc unlock = unlocker;
  void *context = lock_context;
  int locked = locker && unlocker;
  if (locked) locker(context);
  TPX_bool r = allocator && liberator;
  allocator = NULL;
  liberator = NULL;
  if (locked) {
    locker = NULL;
    unlocker = NULL;
    lock_context = NULL;
    unlock(context);
  }
  return r;
}

/* ---- paths and lookup ---- */

static TPX_Data *child_with_id(const TPX_Data *n, TPX_dword id) {
  for (TPX_Data *c = n->child; c; c = c->next)
    if (PID31(c->value.data.prop.pid) == id) return c;
  return NULL;
}

static TPX_Data *step(TPX_Data *cur, TPX_dword element) {
  TPX_dword e = PID31(element);
  if (e != TPX_PID_SELECTED) return child_with_id(cur, e);
  TPX_Data *c = cur->child;
  TPX_dword own = cur->value.data.prop.pid;
  if (TPX_PID_TYPE(own) == tpxt_group && !TPX_PID_IS_ARRAY(own)) {
    for (unsigned v = cur->value.data.v.val.b; c && v; --v) c = c->next;
  }
  return c;
}

HDATA DATA_Find(HDATA data, const TPX_dword *addr) {
  TPX_Data *cur = tpx_node(data);
  if (!cur || !addr) return data;
  for (; cur && PID31(*addr) != 0; ++addr) cur = step(cur, *addr);
  return tpx_hdata(cur);
}

HPROP DATA_Find_Prop(HDATA data, const TPX_dword *addr, TPX_dword prop_id) {
  TPX_Data *n = tpx_node(DATA_Find(data, addr));
  if (!n) return NULL;
  if (PID_IS_NODE_VALUE(prop_id)) return tpx_hprop(&n->value.data);
  TPX_dword id = PID31(prop_id);
  for (TPX_Linked_Property *lp = n->value.next; lp; lp = lp->next)
    if (PID31(lp->data.prop.pid) == id) return tpx_hprop(&lp->data);
  return NULL;
}

/* The nodes that share a level with n: its parent's children, or for a node
 * without parent the node and its following siblings. */
static TPX_Data *level_head(TPX_Data *n) { return n->dad ? n->dad->child : n; }

static int level_has(TPX_Data *head, TPX_dword pid31) {
  for (TPX_Data *c = head; c; c = c->next)
    if (PID31(c->value.data.prop.pid) == pid31) return 1;
  return 0;
}

/* 1 when `n` is `root` or lies below it. */
static int is_within(const TPX_Data *n, const TPX_Data *root) {
  for (; n; n = n->dad)
    if (n == root) return 1;
  return 0;
}

/* ---- creating ---- */

static TPX_Linked_Property *new_linked(TPX_dword pid, TPX_size_t val, TPX_size_t size) {
  TPX_Linked_Property *lp =
      tpx_zalloc(offsetof(TPX_Linked_Property, data) + PROP_Predict_Size(pid));
  if (!lp) return NULL;
  if (!PROP_Init(tpx_hprop(&lp->data), pid, val, size)) {
    PROP_Free(tpx_hprop(&lp->data));
    tpx_free(lp);
    return NULL;
  }
  return lp;
}

static void free_linked(TPX_Linked_Property *lp) {
  PROP_Free(tpx_hprop(&lp->data));
  tpx_free(lp);
}

static TPX_Linked_Property *new_closing(TPX_Data *n) {
  return new_linked(TPX_PID_CLOSING, (TPX_size_t)n, 0);
}

/* Links n after `last`, the parent's last child, or as its first child when
 * `last` is NULL. */
static void link_after(TPX_Data *parent, TPX_Data *last, TPX_Data *n) {
  n->dad = parent;
  n->next = NULL;
  if (last)
    last->next = n;
  else
    parent->child = n;
}

static void append_child(TPX_Data *parent, TPX_Data *n) {
  TPX_Data *last = parent->child;
  while (last && last->next) last = last->next;
  link_after(parent, last, n);
}

/* One walk over the children of parent: 1 when one of them has pid31,
 * else 0 with *last set to the last child (NULL for none). Adding a child
 * needs both answers, and a list that grows one child at a time would
 * otherwise be walked twice per addition. */
static int children_have_or_last(TPX_Data *parent, TPX_dword pid31, TPX_Data **last) {
  *last = NULL;
  for (TPX_Data *c = parent->child; c; c = c->next) {
    if (PID31(c->value.data.prop.pid) == pid31) return 1;
    *last = c;
  }
  return 0;
}

HDATA DATA_Add(HDATA dad, const TPX_dword *addr, TPX_dword pid, TPX_size_t val,
               TPX_size_t data_size) {
  TPX_Data *parent = NULL;
  TPX_Data *last = NULL;
  pid = PID31(pid);
  if (dad) {
    /* A path that does not resolve is a failure, not a request for a root. */
    parent = tpx_node(DATA_Find(dad, addr));
    if (!parent) return NULL;
    if (pid == 0) return NULL;
    if (pid == TPX_PID_SELECTED) {
      /* As a path element this id selects a child instead of naming one. */
      TPX_dword path[2] = {pid, 0};
      if (DATA_Find(tpx_hdata(parent), path)) return NULL;
      for (last = parent->child; last && last->next; last = last->next) {
      }
    } else if (children_have_or_last(parent, pid, &last)) {
      return NULL;
    }
  }
  if (pid == TPX_PID_CLOSING) return NULL;
  TPX_Data *n = tpx_zalloc(offsetof(TPX_Data, value) + offsetof(TPX_Linked_Property, data) +
                           PROP_Predict_Size(pid));
  if (!n) return NULL;
  if (!PROP_Init(tpx_hprop(&n->value.data), pid, val, data_size)) {
    PROP_Free(tpx_hprop(&n->value.data));
    tpx_free(n);
    return NULL;
  }
  n->value.next = new_closing(n);
  if (!n->value.next) {
    PROP_Free(tpx_hprop(&n->value.data));
    tpx_free(n);
    return NULL;
  }
  if (parent) link_after(parent, last, n);
  return tpx_hdata(n);
}

/* Links lp just before the last element of n's chain (the closing property). */
static void insert_before_closing(TPX_Data *n, TPX_Linked_Property *lp) {
  TPX_Linked_Property *prev = &n->value;
  while (prev->next && prev->next->next) prev = prev->next;
  lp->next = prev->next;
  prev->next = lp;
}

HPROP DATA_Add_Prop(HDATA data, const TPX_dword *addr, TPX_dword prop_id, TPX_size_t val,
                    TPX_size_t data_size) {
  TPX_Data *n = tpx_node(DATA_Find(data, addr));
  if (!n) return NULL;
  if (DATA_Find_Prop(tpx_hdata(n), NULL, prop_id)) return NULL;
  TPX_Linked_Property *lp = new_linked(prop_id, val, data_size);
  if (!lp) return NULL;
  insert_before_closing(n, lp);
  return tpx_hprop(&lp->data);
}

/* ---- linking ---- */

static void unlink_node(TPX_Data *n) {
  TPX_Data *dad = n->dad;
  if (dad) {
    if (dad->child == n) {
      dad->child = n->next;
    } else {
      TPX_Data *c = dad->child;
      while (c && c->next != n) c = c->next;
      if (c) c->next = n->next;
    }
    n->dad = NULL;
  }
  n->next = NULL;
}

HDATA DATA_Detach(HDATA node, const TPX_dword *addr) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  if (!n) return NULL;
  unlink_node(n);
  return tpx_hdata(n);
}

HDATA DATA_Attach(HDATA dad, const TPX_dword *addr, HDATA node, TPX_dword flags) {
  TPX_Data *n = tpx_node(node);
  if (!n) return NULL;
  TPX_Data *target = NULL;
  if (dad) {
    target = tpx_node(DATA_Find(dad, addr));
    if (!target) return NULL;
  }
  if (!target) {
    unlink_node(n);
    return node;
  }
  TPX_dword id = PID31(n->value.data.prop.pid);
  if (!(flags & 4)) {
    /* A node cannot become its own descendant: that would make a cycle. */
    if (is_within(target, n)) return NULL;
    if (child_with_id(target, id)) return NULL;
    unlink_node(n);
    append_child(target, n);
    return node;
  }
  if (target->dad && is_within(target->dad, n)) return NULL;
  if (is_within(target, n)) return NULL;
  if (level_has(level_head(target), id)) return NULL;
  unlink_node(n);
  TPX_Data *last = target;
  while (last->next) last = last->next;
  last->next = n;
  n->dad = target->dad;
  return node;
}

/* ---- navigation ---- */

TPX_dword DATA_Get_Id(HDATA node, const TPX_dword *addr) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  return n ? PID31(n->value.data.prop.pid) : 0;
}

HDATA DATA_Get_Dad(HDATA node, const TPX_dword *addr) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  return n ? tpx_hdata(n->dad) : NULL;
}

HDATA DATA_Get_FirstEx(HDATA node, const TPX_dword *addr, TPX_dword flags) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  if (!n) return NULL;
  if (flags & 4) return n->dad ? tpx_hdata(n->dad->child) : NULL;
  return tpx_hdata(n->child);
}

HDATA DATA_Get_LastEx(HDATA node, const TPX_dword *addr, TPX_dword flags) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  if (!n) return NULL;
  TPX_Data *c = (flags & 4) ? n : n->child;
  while (c && c->next) c = c->next;
  return tpx_hdata(c);
}

HDATA DATA_Get_Next(HDATA node, const TPX_dword *addr) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  return n ? tpx_hdata(n->next) : NULL;
}

HDATA DATA_Get_Prev(HDATA node, const TPX_dword *addr) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  if (!n || !n->dad) return NULL;
  for (TPX_Data *c = n->dad->child; c; c = c->next)
    if (c->next == n) return tpx_hdata(c);
  return NULL;
}

HPROP DATA_Get_First_Prop(HDATA data, const TPX_dword *addr) {
  TPX_Data *n = tpx_node(DATA_Find(data, addr));
  return n ? tpx_hprop(&n->value.data) : NULL;
}

HPROP PROP_Get_Next(HPROP prop) {
  if (!prop) return NULL;
  TPX_Linked_Property *next = tpx_link_of(tpx_prop(prop))->next;
  if (!next || tpx_is_closing(next)) return NULL;
  return tpx_hprop(&next->data);
}

HDATA PROP_Get_Dad(HPROP prop) {
  if (!prop) return NULL;
  TPX_Linked_Property *lp = tpx_link_of(tpx_prop(prop));
  while (lp->next) lp = lp->next;
  if (!tpx_is_closing(lp)) return NULL;
  return (HDATA)lp->data.v.val.st;
}

TPX_dword PROP_Get_Id(HPROP prop) {
  return prop ? PID31(tpx_prop(prop)->prop.pid) : TPX_PID_NODE_VALUE;
}

TPX_TYPE PROP_Get_Type(HPROP prop) {
  return prop ? TPX_PID_TYPE(tpx_prop(prop)->prop.pid) : tpxt_no_property;
}

TPX_TYPE DATA_Get_Type(HDATA data, const TPX_dword *addr, TPX_dword pid) {
  return PROP_Get_Type(DATA_Find_Prop(data, addr, pid));
}

/* ---- removing ---- */

void DATA_Free(HDATA data) {
  TPX_Data *n = tpx_node(data);
  if (!n) return;
  TPX_Linked_Property *lp = n->value.next;
  while (lp) {
    TPX_Linked_Property *next = lp->next;
    free_linked(lp);
    lp = next;
  }
  n->value.next = NULL;
  PROP_Free(tpx_hprop(&n->value.data));
}

static void release_node(TPX_Data *n) {
  DATA_Free(tpx_hdata(n));
  tpx_free(n);
}

/* Releases n (already detached) with its subtree. Iterative, so that the
 * depth of a tree cannot exhaust the stack. */
static void release_subtree(TPX_Data *n) {
  TPX_Data *cur = n;
  for (;;) {
    while (cur->child) cur = cur->child;
    if (cur == n) break;
    TPX_Data *dad = cur->dad;
    dad->child = cur->next;
    release_node(cur);
    cur = dad;
  }
  release_node(n);
}

TPX_bool DATA_Remove(HDATA node, const TPX_dword *addr) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  if (!n) return 0;
  unlink_node(n);
  release_subtree(n);
  return 1;
}

TPX_bool DATA_Remove_Prop_ID(HDATA data, const TPX_dword *addr, TPX_dword prop_id) {
  TPX_Data *n = tpx_node(DATA_Find(data, addr));
  if (!n) return 0;
  TPX_dword id = PID31(prop_id);
  if (PID_IS_NODE_VALUE(prop_id) || id == TPX_PID_CLOSING ||
      id == PID31(n->value.data.prop.pid))
    return 0;
  for (TPX_Linked_Property *prev = &n->value; prev->next; prev = prev->next) {
    TPX_Linked_Property *lp = prev->next;
    if (PID31(lp->data.prop.pid) == id) {
      prev->next = lp->next;
      free_linked(lp);
      return 1;
    }
  }
  return 0;
}

TPX_bool DATA_Remove_Prop_H(HDATA data, const TPX_dword *addr, HPROP prop) {
  TPX_Data *n = tpx_node(DATA_Find(data, addr));
  if (!n || !prop || tpx_prop(prop) == &n->value.data) return 0;
  for (TPX_Linked_Property *prev = &n->value; prev->next; prev = prev->next) {
    TPX_Linked_Property *lp = prev->next;
    if (tpx_hprop(&lp->data) == prop) {
      if (tpx_is_closing(lp)) return 0;
      prev->next = lp->next;
      free_linked(lp);
      return 1;
    }
  }
  return 0;
}

/* ---- renaming ---- */

TPX_bool DATA_Replace_ID(HDATA node, const TPX_dword *addr, TPX_word id) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  if (!n) return 0;
  TPX_dword pid = (PID31(n->value.data.prop.pid) & 0x7FFF0000u) | id;
  if (pid == TPX_PID_CLOSING || level_has(level_head(n), pid)) return 0;
  n->value.data.prop.pid = pid;
  return 1;
}

static void retag(TPX_Data *n, TPX_byte app_id) {
  TPX_dword pid = (PID31(n->value.data.prop.pid) & 0x7F00FFFFu) | ((TPX_dword)app_id << 16);
  if (pid == TPX_PID_CLOSING || level_has(level_head(n), pid)) return;
  n->value.data.prop.pid = pid;
}

TPX_bool DATA_Replace_App_ID(HDATA node, const TPX_dword *addr, TPX_byte app_id,
                             TPX_dword flags) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  if (!n) return 0;
  /* The node (unless flag 2) and its following siblings, level by level in
   * order; then, unless flag 8, everything below them in pre-order, which
   * also visits every level first to last. */
  for (TPX_Data *s = n; s; s = s->next)
    if (s != n || !(flags & 2)) retag(s, app_id);
  if (flags & 8) return 1;
  for (TPX_Data *s = n; s; s = s->next) {
    TPX_Data *cur = s->child;
    while (cur) {
      retag(cur, app_id);
      if (cur->child) {
        cur = cur->child;
        continue;
      }
      while (cur != s && !cur->next) cur = cur->dad;
      if (cur == s) break;
      cur = cur->next;
    }
  }
  return 1;
}

/* ---- iteration ---- */

static TPX_size_t for_each(TPX_Data *n, TPX_dword flags, For_Each_Proc proc, void *user_data) {
  TPX_size_t r;
  if (!(flags & 2) && (r = proc(tpx_hdata(n), user_data)) != 0) return r;
  if (!(flags & 1)) {
    if (!(flags & 8) && n->child &&
        (r = for_each(n->child, (flags & ~6u) | 4u, proc, user_data)) != 0)
      return r;
    if (flags & 4)
      for (TPX_Data *s = n->next; s; s = s->next)
        if ((r = for_each(s, flags & ~6u, proc, user_data)) != 0) return r;
    return 0;
  }
  if (flags & 4)
    for (TPX_Data *s = n->next; s; s = s->next)
      if ((r = for_each(s, flags & ~6u, proc, user_data)) != 0) return r;
  if (!(flags & 8) && n->child) return for_each(n->child, (flags & ~6u) | 4u, proc, user_data);
  return 0;
}

TPX_size_t DATA_For_Each(HDATA node, const TPX_dword *addr, TPX_dword flags, For_Each_Proc proc,
                         void *user_data) {
  TPX_Data *n = tpx_node(DATA_Find(node, addr));
  if (!n || !proc) return 0;
  return for_each(n, flags, proc, user_data);
}

/* ---- copy ---- */

/* Gives `target` copies of the value and additional properties of `src`, in
 * src's order, with a fresh closing property last. */
static int copy_values(TPX_Data *target, const TPX_Data *src) {
  TPX_Linked_Property *closing = new_closing(target);
  if (!closing) return 0;
  DATA_Free(tpx_hdata(target));
  target->value.next = closing;
  if (!PROP_Copy(tpx_hprop(&target->value.data), tpx_hprop((TPX_Property *)&src->value.data)))
    return 0;
  for (const TPX_Linked_Property *lp = src->value.next; lp; lp = lp->next) {
    if (tpx_is_closing(lp)) continue;
    HPROP p = DATA_Add_Prop(tpx_hdata(target), NULL, lp->data.prop.pid, 0, 0);
    if (!p || !PROP_Copy(p, tpx_hprop((TPX_Property *)&lp->data))) return 0;
  }
  return 1;
}

static TPX_Data *copy_node(TPX_Data *parent, TPX_Data *copy, TPX_dword flags, int *ok) {
  TPX_Data *target = NULL;
  if (!(flags & 2)) {
    TPX_dword id = PID31(copy->value.data.prop.pid);
    int created = 0;
    target = parent ? child_with_id(parent, id) : NULL;
    if (target && target != copy) {
      if (!copy_values(target, copy)) {
        *ok = 0;
        return NULL;
      }
    } else if (!target) {
      target = tpx_node(DATA_Add(tpx_hdata(parent), NULL, id, 0, 0));
      if (!target || !copy_values(target, copy)) {
        if (target) DATA_Remove(tpx_hdata(target), NULL);
        *ok = 0;
        return NULL;
      }
      created = 1;
    }
    if (flags & 4) {
      for (TPX_Data *s = copy->next; s; s = s->next) {
        copy_node(parent, s, flags & ~6u, ok);
        if (!*ok) break;
      }
    }
    if (*ok && !(flags & 8) && copy->child) copy_node(target, copy->child, (flags & ~6u) | 4u, ok);
    if (!*ok) {
      if (created) DATA_Remove(tpx_hdata(target), NULL);
      return NULL;
    }
    return target;
  }
  if (!(flags & 8) && copy->child) copy_node(parent, copy->child, (flags & ~6u) | 4u, ok);
  return NULL;
}

HDATA DATA_Copy(HDATA dad, const TPX_dword *addr, HDATA copy, TPX_dword flags) {
  TPX_Data *src = tpx_node(copy);
  if (!src) return NULL;
  TPX_Data *parent = NULL;
  if (dad) {
    parent = tpx_node(DATA_Find(dad, addr));
    if (!parent) return NULL;
    /* Copying a node into its own subtree would keep feeding the walk with
     * the nodes it creates. */
    if (is_within(parent, src)) return NULL;
  } else if (flags & 2) {
    return NULL;
  }
  int ok = 1;
  TPX_Data *r = copy_node(parent, src, flags, &ok);
  return ok ? tpx_hdata(r) : NULL;
}
