export { SearchBar } from './SearchBar';
export { SearchResults } from './SearchResults';
