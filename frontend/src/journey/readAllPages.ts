/** Asked for per page; the program gives fewer (at most 200), so paging goes on until a page comes back empty. */
const PAGE_REQUEST = 500;

/**
 * Every row of a paged list, read page after page. The program caps a page,
 * so one call would state the most recent rows as if they were all.
 */
export async function readAllPages<T>(page: (limit: number, offset: number) => Promise<T[]>): Promise<T[]> {
  const rows: T[] = [];
  for (;;) {
    const next: unknown = await page(PAGE_REQUEST, rows.length);
    if (!Array.isArray(next) || next.length === 0) return rows;
    rows.push(...(next as T[]));
  }
}
