export { RelatedContent } from './RelatedContent';
