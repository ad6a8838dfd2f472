export { FirstRunSetup } from './FirstRunSetup';
