/** How many verses a search found, as the results and the announcement of them say it. */
export const verseCountText = (count: number) =>
  count === 0 ? 'No verses found' : `${count} verse${count === 1 ? '' : 's'} found`;
