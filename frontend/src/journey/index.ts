export { MyJourney } from './MyJourney';
